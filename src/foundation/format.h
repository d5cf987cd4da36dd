// printf-style formatting into a new text, in the "C" locale. Every message, info and key text of
// the library is built through it.

#pragma once

#include <cstdarg>
#include <string>

#include "platform/printf_format.h"

// The longest text that qvxFormat returns; longer output is cut to this many bytes.
inline constexpr size_t kMaxFormattedLength = 43008;

std::string qvxFormat(const char* format, ...) QVX_PRINTF_FORMAT(1, 2);
std::string qvxFormatV(const char* format, va_list arguments);
