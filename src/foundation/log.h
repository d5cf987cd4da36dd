// The library's log file: one line per failure or warning, stamped with the local time, in the
// temporary folder under the module's unversioned title with ".log". Writing it never fails the
// caller.

#pragma once

#include <string>

#include "platform/printf_format.h"

void qvxLog(const char* format, ...) QVX_PRINTF_FORMAT(1, 2);
// Request traces; written nowhere.
void qvxTrace(const char* format, ...) QVX_PRINTF_FORMAT(1, 2);

// The path that qvxLog writes to: the module's title without a shared object's version
// ("libQVXread2.log" for "libQVXread2.so.2.0", "QVXread2.log" for "QVXread2.dll").
std::string qvxLogFilePath();
std::string qvxLogFileTitle(const std::string& module_name);
// Stamps a text as one line of the log: "%04d.%02d.%02d %02d:%02d:%02d.%03d %s\n".
struct qvxOsLocalTime;
std::string qvxFormatLogLine(const qvxOsLocalTime& time, const std::string& text);
