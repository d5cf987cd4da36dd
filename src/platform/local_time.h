// The wall-clock time of the user's time zone, as the log file stamps its lines.

#pragma once

struct qvxOsLocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

qvxOsLocalTime qvxOsGetLocalTime();
