// Byte-size texts as the Windows shell writes them, in the user's language and number format.

#include "platform/byte_size_text.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

#include <cstdint>
#include <iterator>

#include "platform/windows/wide_text.h"

std::string qvxOsFormatByteSize(int64_t bytes) {
  // The shell formats magnitudes only; the sign is ours.
  const bool negative = bytes < 0;
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
  const auto shown = static_cast<LONGLONG>(magnitude > INT64_MAX ? INT64_MAX : magnitude);
  wchar_t text[64] = {};
  if (::StrFormatByteSizeW(shown, text, static_cast<UINT>(std::size(text))) == nullptr) return {};
  std::string result = negative ? "-" : "";
  result += qvxWinNarrow(text);
  return result;
}
