// Replacing a file by a rename that the system carries out in one step and writes through.

#include "platform/replace_file.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/windows/wide_text.h"

namespace {

// The content must be on the disk before the name points at it.
bool Flush(const std::wstring& path) {
  HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool flushed = ::FlushFileBuffers(handle) != 0;
  ::CloseHandle(handle);
  return flushed;
}

// A regular file keeps its access list and attributes through ReplaceFileW, as a file changed
// in place would. A link in the target's place is itself replaced, never what it points at.
bool ReplaceOnce(const std::wstring& from, const std::wstring& to) {
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0) {
    return ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, 0, nullptr, nullptr) != 0;
  }
  return ::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A reader that has the target open (a viewer listing, a virus scanner) keeps it from being
// replaced for a moment.
bool IsPassing(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_LOCK_VIOLATION;
}

constexpr auto kPatience = std::chrono::seconds(2);
constexpr auto kPause = std::chrono::milliseconds(10);

}  // namespace

bool qvxOsReplaceFile(const std::string& source, const std::string& target) {
  const std::wstring from = qvxWinWiden(source);
  const std::wstring to = qvxWinWiden(target);
  if (!Flush(from)) return false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (ReplaceOnce(from, to)) return true;
    if (!IsPassing(::GetLastError()) || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPause);
  }
}
