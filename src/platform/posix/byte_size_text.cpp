// Byte-size texts in the style of the Windows shell: three significant digits, truncated.

#include "platform/byte_size_text.h"

#include <cinttypes>
#include <cstdio>

std::string qvxOsFormatByteSize(int64_t bytes) {
  char text[64];
  const uint64_t magnitude =
      bytes < 0 ? uint64_t{0} - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
  const char* sign = bytes < 0 ? "-" : "";
  if (magnitude < 1024) {
    std::snprintf(text, sizeof text, "%s%" PRIu64 " bytes", sign, magnitude);
    return text;
  }
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  int unit = 0;
  // Hundredths of the unit, so that truncation to three digits is exact integer work.
  uint64_t scaled = magnitude;
  while (scaled >= 1024 * 1024 && unit < 5) {
    scaled /= 1024;
    ++unit;
  }
  const uint64_t hundredths = scaled * 100 / 1024;
  if (hundredths < 1000) {
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%02" PRIu64 " %s", sign, hundredths / 100,
                  hundredths % 100, kUnits[unit]);
  } else if (hundredths < 10000) {
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%" PRIu64 " %s", sign, hundredths / 100,
                  hundredths / 10 % 10, kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%s%" PRIu64 " %s", sign, hundredths / 100, kUnits[unit]);
  }
  return text;
}
