// Formatting and reading numbers in the "C" locale whatever locale the host has set, so that
// the library's texts always carry '.' as the decimal point.

#pragma once

#include <cstdarg>
#include <cstddef>

// As vsnprintf: the length the whole output needs, or a negative value on a format error.
int qvxOsFormatCLocale(char* buffer, size_t size, const char* format, va_list arguments);
// As strtod.
double qvxOsParseDoubleCLocale(const char* text, char** end);
