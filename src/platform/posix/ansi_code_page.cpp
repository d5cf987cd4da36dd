// Windows-1252 in both directions: the code page of Western Windows systems, which hosts that
// pass narrow texts expect. Bytes 0x80-0x9F map through the table; all others are Latin-1.
// The five bytes that 1252 leaves undefined map to the C1 controls of the same value, as the
// Windows converter does, so every byte survives a round trip.

#include "platform/ansi_code_page.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The byte for a UTF-16 unit, or none. A surrogate never has one.
int ToAnsi(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (size_t i = 0; i < kHighTable.size(); ++i) {
    if (kHighTable[i] == unit) return static_cast<int>(0x80 + i);
  }
  return -1;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string qvxOsUtf16ToAnsi(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A character beyond the basic plane is one character, and so one '?'.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    const int byte = ToAnsi(unit);
    result.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return result;
}

std::u16string qvxOsAnsiToUtf16(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    result.push_back(byte >= 0x80 && byte < 0xA0 ? kHighTable[byte - 0x80] : char16_t{byte});
  }
  return result;
}

std::u16string qvxOsWindows1252ToUtf16(std::string_view text) { return qvxOsAnsiToUtf16(text); }
