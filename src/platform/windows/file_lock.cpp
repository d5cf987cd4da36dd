// The lock through LockFileEx, which belongs to a handle, so that threads exclude each other
// too.

#include "platform/file_lock.h"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/windows/wide_text.h"

namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Others may open, lock and even delete the lock file while it is held here. The reparse point
// itself is opened, never what a planted link points at, and then refused.
HANDLE OpenLockFile(const std::string& path) {
  HANDLE handle =
      ::CreateFileW(qvxWinWiden(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
          0) {
    ::CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

bool TryLock(HANDLE handle) {
  OVERLAPPED at{};
  return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) !=
         0;
}

}  // namespace

qvxOsFileLock::~qvxOsFileLock() { Release(); }

qvxOsFileLock qvxOsFileLock::Acquire(const std::string& path, std::chrono::milliseconds timeout) {
  HANDLE handle = OpenLockFile(path);
  if (handle == INVALID_HANDLE_VALUE) return {};
  // A waiting LockFileEx cannot be given a time limit without overlapped I/O, so it is asked
  // again after growing pauses.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (TryLock(handle)) return qvxOsFileLock(reinterpret_cast<intptr_t>(handle));
    if (::GetLastError() != ERROR_LOCK_VIOLATION) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
  ::CloseHandle(handle);
  return {};
}

void qvxOsFileLock::Release() {
  if (handle_ != -1) {
    // Closing the handle releases its lock.
    ::CloseHandle(Handle(handle_));
    handle_ = -1;
  }
}
