/*
 * Runs programs of the Unix host from a Windows process under Wine. Work goes to the host's
 * /bin/sh through CreateProcessW, and since nothing is read back from the started process, results
 * return through small temporary files that the shell writes and this side polls for. RunShell
 * waits for an exit status, while HostProcess obtains a process id and uses it in later shell
 * lines to probe and stop the program. The shell sees host paths and the Windows calls see Windows
 * paths, so names are converted at that border.
 */
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/host_programs.h"

namespace {

constexpr auto kRunTimeout = std::chrono::minutes(1);
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr int kLifetimeSeconds = 15 * 60;

using UnixNameFunction = char*(CDECL*)(const wchar_t*);
using DosNameFunction = wchar_t*(CDECL*)(const char*);

// Looks in modules that are already loaded and gives null when the export is absent, as it is on
// Windows itself. Callers must check before they call.
template <typename Function>
Function WineFunction(const wchar_t* module, const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(module), name)));
}

// The explicit size means that no terminating null is counted. For empty text the conversion
// reports 0, so the result is empty too.
std::wstring Widen(const std::string& text) {
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

// The Windows name of a host path, empty when there is none.
std::wstring DosPath(const std::string& host_path) {
  const auto dos_name = WineFunction<DosNameFunction>(L"kernel32.dll", "wine_get_dos_file_name");
  if (dos_name == nullptr) return {};
  wchar_t* name = dos_name(host_path.c_str());
  if (name == nullptr) return {};
  // Copied first, because Wine allocated the name on the process heap and the next call frees it.
  std::wstring path = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return path;
}

// Within single quotes the shell treats nothing as special except the closing quote. Each quote in
// the text therefore ends the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ShellLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += ShellQuote(argument);
  }
  return line;
}

// One argument of a Windows command line, which Wine splits again into the host program's.
std::wstring CommandLineArgument(const std::wstring& text) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes matter only before a quote, where each is doubled and one more escapes the quote
    // itself: one backslash and a quote become three backslashes and a quote. Before any other
    // character they stay as they are.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes stand before the closing quote, so they are doubled to keep it from being
  // escaped.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// Starts "sh -c LINE" on the host without waiting for it.
bool StartShell(const std::string& line) {
  const std::wstring shell = DosPath("/bin/sh");
  if (shell.empty()) return false;
  // Must be a writable buffer, since CreateProcessW may modify the command line it is given.
  std::wstring command = L"/bin/sh -c " + CommandLineArgument(Widen(line));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(shell.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  // A host program comes without handles; should there be any, they are not needed.
  if (process.hThread != nullptr) ::CloseHandle(process.hThread);
  if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
  return true;
}

// A file name in the temporary folder that nothing uses yet.
std::string TemporaryFile(const char* kind) {
  static long counter = 0;
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  char name[64];
  std::snprintf(name, sizeof name, "qvx-host-%lu-%ld-%s", ::GetCurrentProcessId(),
                ::InterlockedIncrement(&counter), kind);
  std::wstring wide = folder;
  wide += Widen(name);
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string path(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, path.data(), length, nullptr, nullptr);
  // The length passed was -1, so the count includes the terminating null, which is cut off here.
  path.resize(static_cast<size_t>(length - 1));
  return path;
}

// Polls until the file exists, then reads and deletes it. A timeout gives an empty string, just as
// an empty file does.
std::string ReadWhenThere(const std::string& path, std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::wstring wide = Widen(path);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::ifstream file{std::filesystem::path(wide)};
      std::string text((std::istreambuf_iterator<char>(file)), {});
      file.close();
      ::DeleteFileW(wide.c_str());
      return text;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return {};
}

// Runs the shell line on the host and waits for its status; the status file appears whole.
bool RunShell(const std::string& line) {
  const std::string status_file = TemporaryFile("status");
  // Two names of one file: the shell writes to the host name, and this process polls the Windows
  // name.
  const std::string status = HostPath(status_file);
  // The parentheses run the line in a subshell, so an exit inside it still lets the status be
  // written. Writing to a .part file and renaming it keeps the poller from reading a half-written
  // status.
  if (!StartShell("(" + line + ") >/dev/null 2>&1 </dev/null; echo $? >" +
                  ShellQuote(status + ".part") + " && mv " + ShellQuote(status + ".part") + " " +
                  ShellQuote(status))) {
    return false;
  }
  // The newline belongs to the match, so only status 0 passes. A timeout yields empty text and
  // thus false.
  return ReadWhenThere(status_file, kRunTimeout).starts_with("0\n");
}

}  // namespace

bool RunningUnderWine() { return WineFunction<void*>(L"ntdll.dll", "wine_get_version") != nullptr; }

std::string FindHostProgram(const std::vector<std::string>& candidates) {
  if (!RunningUnderWine()) return {};
  for (const std::string& candidate : candidates) {
    const std::wstring path = DosPath(candidate);
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // The host path is returned, not the Windows one, because the program is later named in a
      // shell line. The first match in the given order wins.
      return candidate;
    }
  }
  return {};
}

// Falls back to the path as given when Wine's function is absent or finds no name.
std::string HostPath(const std::string& path) {
  const auto unix_name = WineFunction<UnixNameFunction>(L"kernel32.dll", "wine_get_unix_file_name");
  if (unix_name == nullptr) return path;
  char* name = unix_name(Widen(path).c_str());
  if (name == nullptr) return path;
  std::string host = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return host;
}

bool RunHostProgram(const std::vector<std::string>& arguments) {
  return RunShell(ShellLine(arguments));
}

bool HostProcess::Start(const std::vector<std::string>& arguments, const std::string& error_file) {
  // One object tracks one program, so an earlier one is ended before its id is overwritten.
  Stop();
  id_file_ = TemporaryFile("id");
  const std::string id = HostPath(id_file_);
  // "exec" keeps the shell's process id for the program's watchdog, which passes a stop on.
  const std::string line = "echo $$ >" + ShellQuote(id + ".part") + " && mv " +
                           ShellQuote(id + ".part") + " " + ShellQuote(id) + " && exec timeout " +
                           std::to_string(kLifetimeSeconds) + " " + ShellLine(arguments) + " 2>" +
                           ShellQuote(HostPath(error_file)) + " >/dev/null </dev/null";
  if (!StartShell(line)) return false;
  const std::string text = ReadWhenThere(id_file_, kStartTimeout);
  // The file holds the id and a newline, for example 4711 and a line end, and the conversion stops
  // at the newline.
  id_ = text.empty() ? -1 : std::atoll(text.c_str());
  return id_ > 0;
}

bool HostProcess::IsRunning() {
  if (id_ <= 0) return false;
  // Signal 0 delivers nothing and only tests whether the process can be signalled. After a failed
  // probe the id is forgotten, so later calls return without starting a shell.
  if (RunShell("kill -0 " + std::to_string(id_))) return true;
  id_ = -1;
  return false;
}

void HostProcess::Stop() {
  if (id_ <= 0) return;
  const std::string id = std::to_string(id_);
  // The loop returns once the process is gone, not merely signalled. RunShell's time limit bounds
  // the wait.
  RunShell("kill " + id + "; while kill -0 " + id + "; do sleep 0.02; done");
  id_ = -1;
}
