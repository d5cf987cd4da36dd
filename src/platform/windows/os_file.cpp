// Files through the wide-character handle calls, so that every Unicode path opens whatever the
// ANSI code page. Share modes say what others may do while the file is open here.

#include "platform/os_file.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/windows/wide_text.h"

namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// ReadFile and WriteFile move at most 4 GB less one byte per call.
constexpr size_t kMaxChunk = size_t{1} << 30;

// `overlapped`, when given, carries the offset of each call: the start plus what has moved.
template <typename Call, typename Byte>
size_t TransferAll(HANDLE handle, std::span<Byte> bytes, Call call,
                   std::optional<int64_t> offset = std::nullopt) {
  size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size() - done, kMaxChunk));
    DWORD moved = 0;
    OVERLAPPED at{};
    if (offset) {
      const auto position = static_cast<uint64_t>(*offset) + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
    }
    if (!call(handle, bytes.data() + done, chunk, &moved, offset ? &at : nullptr) || moved == 0) {
      break;
    }
    done += moved;
  }
  return done;
}

bool ReadSome(HANDLE h, uint8_t* p, DWORD n, DWORD* moved, OVERLAPPED* at) {
  return ::ReadFile(h, p, n, moved, at) != 0;
}

bool WriteSome(HANDLE h, const uint8_t* p, DWORD n, DWORD* moved, OVERLAPPED* at) {
  return ::WriteFile(h, p, n, moved, at) != 0;
}

}  // namespace

qvxOsFile::~qvxOsFile() { Close(); }

qvxOsFile::qvxOsFile(qvxOsFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

qvxOsFile& qvxOsFile::operator=(qvxOsFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

qvxOsFile qvxOsFile::Open(const std::string& path, const qvxOsFileOptions& options) {
  DWORD access = 0;
  if (options.read || !options.write) access |= GENERIC_READ;
  if (options.write) access |= GENERIC_WRITE;
  // A reader always lets others read; a writer only when asked.
  DWORD share = 0;
  if (!options.write || options.share_read) share |= FILE_SHARE_READ;
  if (options.share_write) share |= FILE_SHARE_WRITE;
  const DWORD creation = options.write ? OPEN_ALWAYS : OPEN_EXISTING;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL |
                      (options.random_access ? FILE_FLAG_RANDOM_ACCESS : FILE_FLAG_SEQUENTIAL_SCAN);
  // Without backup semantics a folder does not open, which is what a reader of files wants.
  HANDLE handle =
      ::CreateFileW(qvxWinWiden(path).c_str(), access, share, nullptr, creation, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return qvxOsFile();
  return qvxOsFile(reinterpret_cast<intptr_t>(handle));
}

qvxOsFile qvxOsFile::CreateNew(const std::string& path, std::optional<uint32_t> /*permissions*/) {
  // CREATE_NEW fails on any name that exists, a reparse point included.
  HANDLE handle =
      ::CreateFileW(qvxWinWiden(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return qvxOsFile();
  return qvxOsFile(reinterpret_cast<intptr_t>(handle));
}

bool qvxOsFile::LastErrorIsExisting() {
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool qvxOsFile::IsOpen() const { return handle_ != -1; }

size_t qvxOsFile::Read(std::span<uint8_t> bytes) {
  return TransferAll(Handle(handle_), bytes, ReadSome);
}

size_t qvxOsFile::Write(std::span<const uint8_t> bytes) {
  return TransferAll(Handle(handle_), bytes, WriteSome);
}

// A handle opened for synchronous calls reads at the offset of its OVERLAPPED and waits, as
// pread does.
size_t qvxOsFile::ReadAt(int64_t offset, std::span<uint8_t> bytes) {
  if (offset < 0) {
    ::SetLastError(ERROR_NEGATIVE_SEEK);
    return 0;
  }
  return TransferAll(Handle(handle_), bytes, ReadSome, offset);
}

size_t qvxOsFile::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  if (offset < 0) {
    ::SetLastError(ERROR_NEGATIVE_SEEK);
    return 0;
  }
  return TransferAll(Handle(handle_), bytes, WriteSome, offset);
}

std::optional<int64_t> qvxOsFile::Seek(int64_t offset, qvxOsSeekOrigin origin) {
  const DWORD method = origin == qvxOsSeekOrigin::kBegin     ? FILE_BEGIN
                       : origin == qvxOsSeekOrigin::kCurrent ? FILE_CURRENT
                                                             : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(Handle(handle_), distance, &position, method)) return std::nullopt;
  return static_cast<int64_t>(position.QuadPart);
}

std::optional<int64_t> qvxOsFile::Tell() { return Seek(0, qvxOsSeekOrigin::kCurrent); }

std::optional<int64_t> qvxOsFile::Size() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Handle(handle_), &size)) return std::nullopt;
  return static_cast<int64_t>(size.QuadPart);
}

bool qvxOsFile::Truncate() { return ::SetEndOfFile(Handle(handle_)) != 0; }

bool qvxOsFile::Sync() { return ::FlushFileBuffers(Handle(handle_)) != 0; }

void qvxOsFile::Close() {
  if (handle_ != -1) {
    ::CloseHandle(Handle(handle_));
    handle_ = -1;
  }
}

int qvxOsFile::LastError() { return static_cast<int>(::GetLastError()); }

bool qvxOsPathExists(const std::string& path) {
  return ::GetFileAttributesW(qvxWinWiden(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool qvxOsDeleteFile(const std::string& path) {
  return ::DeleteFileW(qvxWinWiden(path).c_str()) != 0;
}

std::optional<uint32_t> qvxOsGetPermissions(const std::string& /*path*/) { return std::nullopt; }

bool qvxOsAppendToPrivateFile(const std::string& path, std::string_view text) {
  // The file takes the access list of its folder: the user's temporary folder is the user's
  // alone on Windows, unlike a shared POSIX /tmp.
  // The reparse point itself is opened, never what a planted link points at.
  HANDLE handle = ::CreateFileW(qvxWinWiden(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool written = false;
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(handle, &information) &&
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
          0) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    written = TransferAll(handle, bytes, WriteSome) == bytes.size();
  }
  ::CloseHandle(handle);
  return written;
}
