// Replacing a file by a rename that the system carries out in one step and writes through.

#include "platform/replace_file.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace {

// The content must be on the disk before the name points at it.
bool Flush(const std::wstring& path) {
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool flushed = ::FlushFileBuffers(handle) != 0;
  ::CloseHandle(handle);
  return flushed;
}

}  // namespace

bool qvxOsReplaceFile(const std::string& source, const std::string& target) {
  const std::wstring from = qvxWinWiden(source);
  const std::wstring to = qvxWinWiden(target);
  if (!Flush(from)) return false;
  return ::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
