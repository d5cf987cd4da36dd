// The temporary folder as the system names it (TMP, TEMP, or the user's own).

#include "platform/temp_folder.h"

#include <windows.h>

#include <iterator>

#include "platform/windows/wide_text.h"

std::string qvxOsTempFolder() {
  // MAX_PATH + 1 is the documented most; a longer TMP fails rather than truncates.
  wchar_t path[MAX_PATH + 2] = {};
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(std::size(path)), path);
  if (length == 0 || length >= std::size(path)) return {};
  std::string folder = qvxWinNarrow(std::wstring_view(path, length));
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}
