// The local wall-clock time with milliseconds, as the system keeps it.

#include "platform/local_time.h"

#include <windows.h>

qvxOsLocalTime qvxOsGetLocalTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}
