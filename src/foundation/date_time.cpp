// Date-time values: broken-down UTC fields to seconds and back, by the civil calendar.

#include "foundation/date_time.h"

#include "foundation/format.h"

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian); H. Hinnant's algorithm.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

qvxDateTime::qvxDateTime(const std::tm& fields) {
  // Months outside 0..11 carry into the year, as timegm normalises them; days, hours, minutes
  // and seconds carry through the plain sum.
  const int64_t month_index = fields.tm_mon;
  const int64_t year = int64_t{fields.tm_year} + 1900 + FloorDiv(month_index, 12);
  const int64_t month = month_index - FloorDiv(month_index, 12) * 12 + 1;
  const int64_t days = DaysFromCivil(year, month, 1) + fields.tm_mday - 1;
  time_ =
      days * 86400 + int64_t{fields.tm_hour} * 3600 + int64_t{fields.tm_min} * 60 + fields.tm_sec;
}

std::tm qvxDateTime::GetFields() const {
  const int64_t days = FloorDiv(time_, 86400);
  const int64_t seconds = time_ - days * 86400;
  // Inverse of DaysFromCivil.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t day_of_era = z - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2);
  std::tm fields{};
  fields.tm_year = static_cast<int>(year - 1900);
  fields.tm_mon = static_cast<int>(month - 1);
  fields.tm_mday = static_cast<int>(day);
  fields.tm_hour = static_cast<int>(seconds / 3600);
  fields.tm_min = static_cast<int>(seconds / 60 % 60);
  fields.tm_sec = static_cast<int>(seconds % 60);
  fields.tm_wday = static_cast<int>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  fields.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
  return fields;
}

std::string qvxDateTime::GetText() const {
  const std::tm fields = GetFields();
  return qvxFormat("%04d-%02d-%02dT%02d:%02d:%02d%s", fields.tm_year + 1900, fields.tm_mon + 1,
                   fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                   floating_ ? "" : "Z");
}
