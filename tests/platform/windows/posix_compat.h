// The few POSIX calls that the shared test helpers make, for the Windows build of the tests,
// which includes this before every file. The temporary folder that tests move with TMPDIR is
// the one that Windows takes from TMP.

#pragma once

#include <direct.h>
#include <process.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  if (strcmp(name, "TMPDIR") == 0) _putenv_s("TMP", value);
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  if (strcmp(name, "TMPDIR") == 0) _putenv_s("TMP", "");
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Replaces the trailing "XXXXXX" with letters until a new folder is made.
inline char* mkdtemp(char* pattern) {
  const size_t length = strlen(pattern);
  if (length < 6 || strcmp(pattern + length - 6, "XXXXXX") != 0) return nullptr;
  static unsigned counter = static_cast<unsigned>(time(nullptr)) ^ static_cast<unsigned>(_getpid());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned value = counter = counter * 1103515245u + 12345u;
    for (size_t i = length - 6; i < length; ++i, value /= 26)
      pattern[i] = static_cast<char>('a' + value % 26);
    if (_mkdir(pattern) == 0) return pattern;
  }
  return nullptr;
}
