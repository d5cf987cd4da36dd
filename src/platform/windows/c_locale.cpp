// The "C" locale for one call. The run-time's C99 formatter (the one that knows "%zu" and
// writes two-digit exponents, as on other systems) takes its decimal point from the locale, so
// when a host has set one with another point, the call runs in a "C" locale of its thread
// alone and the host's own is put back afterwards.

#include "platform/c_locale.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

bool LocaleUsesPoint() {
  const lconv* conventions = ::localeconv();
  return conventions == nullptr || conventions->decimal_point == nullptr ||
         ::strcmp(conventions->decimal_point, ".") == 0;
}

// Makes the "C" number format the thread's own for its lifetime.
class ScopedCLocale {
 public:
  ScopedCLocale() : previous_mode_(::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
    if (const char* current = ::setlocale(LC_NUMERIC, nullptr)) previous_locale_ = current;
    ::setlocale(LC_NUMERIC, "C");
  }
  ~ScopedCLocale() {
    if (!previous_locale_.empty()) ::setlocale(LC_NUMERIC, previous_locale_.c_str());
    if (previous_mode_ > 0) ::_configthreadlocale(previous_mode_);
  }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  int previous_mode_;
  std::string previous_locale_;
};

}  // namespace

int qvxOsFormatCLocale(char* buffer, size_t size, const char* format, va_list arguments) {
  if (LocaleUsesPoint()) return ::__mingw_vsnprintf(buffer, size, format, arguments);
  ScopedCLocale scope;
  return ::__mingw_vsnprintf(buffer, size, format, arguments);
}

double qvxOsParseDoubleCLocale(const char* text, char** end) {
  if (LocaleUsesPoint()) return ::__mingw_strtod(text, end);
  ScopedCLocale scope;
  return ::__mingw_strtod(text, end);
}
