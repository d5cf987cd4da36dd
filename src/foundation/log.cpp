// The log file: opened, appended to and closed for every line under one process-wide lock, so
// that lines of different threads never interleave and the start line is written once.

#include "foundation/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "foundation/format.h"
#include "foundation/module_path.h"
#include "platform/local_time.h"
#include "platform/os_file.h"

namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

// Set at load; cleared by the first line that is actually written.
bool start_line_pending = true;

}  // namespace

std::string qvxLogFileTitle(const std::string& module_name) {
  // A shared object's version follows ".so" ("libQVXread2.so.2.0"); without it the log keeps
  // one name across releases.
  for (size_t at = module_name.find(".so"); at != std::string::npos;
       at = module_name.find(".so", at + 1)) {
    const std::string_view rest = std::string_view(module_name).substr(at + 3);
    if (rest.find_first_not_of("0123456789.") != std::string_view::npos) continue;
    if (!rest.empty() && rest.front() != '.') continue;
    return qvxFilename(module_name.substr(0, at + 3)).GetTitle();
  }
  return qvxFilename(module_name).GetTitle();
}

std::string qvxLogFilePath() {
  return qvxPathCombine(qvxGetTempPath(), qvxLogFileTitle(qvxGetModulePath().GetName()) + ".log");
}

std::string qvxFormatLogLine(const qvxOsLocalTime& time, const std::string& text) {
  return qvxFormat("%04d.%02d.%02d %02d:%02d:%02d.%03d %s\n", time.year, time.month, time.day,
                   time.hour, time.minute, time.second, time.millisecond, text.c_str());
}

void qvxLog(const char* format, ...) {
  try {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = qvxFormatV(format, arguments);
    va_end(arguments);
    const std::string path = qvxLogFilePath();

    std::lock_guard<std::mutex> hold(LogMutex());
    const qvxOsLocalTime now = qvxOsGetLocalTime();
    std::string lines;
    if (start_line_pending) lines = qvxFormatLogLine(now, "Process start");
    lines += qvxFormatLogLine(now, text);
    // The file's opening failing is skipped silently; the start line then waits for a call
    // that can write.
    if (qvxOsAppendToPrivateFile(path, lines)) start_line_pending = false;
  } catch (...) {
    // Logging is the last resort of failure reporting; it never fails its caller.
  }
}

void qvxTrace(const char*, ...) {}
