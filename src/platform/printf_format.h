// The printf dialect of the library's formatter (platform/c_locale.h), so that the compiler
// checks format texts against what it really understands: C99's on every system.

#pragma once

#if defined(__MINGW32__)
// GCC for Windows takes plain "printf" to mean the older run-time's dialect.
#define QVX_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define QVX_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#endif
