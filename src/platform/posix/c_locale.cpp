// The "C" locale for one call through the thread's locale, which leaves the host's own alone.

#include "platform/c_locale.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

locale_t CLocale() {
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Makes the "C" locale the thread's own for its lifetime.
class ScopedCLocale {
 public:
  ScopedCLocale()
      : previous_(CLocale() ? ::uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
  ~ScopedCLocale() {
    if (previous_ != static_cast<locale_t>(nullptr)) ::uselocale(previous_);
  }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

int qvxOsFormatCLocale(char* buffer, size_t size, const char* format, va_list arguments) {
  ScopedCLocale scope;
  return ::vsnprintf(buffer, size, format, arguments);
}

double qvxOsParseDoubleCLocale(const char* text, char** end) {
  if (CLocale() != static_cast<locale_t>(nullptr)) return ::strtod_l(text, end, CLocale());
  return ::strtod(text, end);
}
