// printf-style formatting with the library's length limit.

#include "foundation/format.h"

#include <vector>

#include "platform/c_locale.h"

std::string qvxFormatV(const char* format, va_list arguments) {
  // Most texts are short; one try on the stack, a second only when the output is longer.
  char first[2048];
  va_list copy;
  va_copy(copy, arguments);
  const int needed = qvxOsFormatCLocale(first, sizeof first, format, copy);
  va_end(copy);
  if (needed < 0) return {};
  if (static_cast<size_t>(needed) < sizeof first) return std::string(first, needed);
  const size_t kept = std::min(static_cast<size_t>(needed), kMaxFormattedLength);
  std::vector<char> room(static_cast<size_t>(needed) + 1);
  va_copy(copy, arguments);
  qvxOsFormatCLocale(room.data(), room.size(), format, copy);
  va_end(copy);
  return std::string(room.data(), kept);
}

std::string qvxFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = qvxFormatV(format, arguments);
  va_end(arguments);
  return text;
}
