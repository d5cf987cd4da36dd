// A date and time as seconds since 1970 in UTC, with its ISO-style text.

#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class qvxDateTime {
 public:
  qvxDateTime() = default;
  // The broken-down fields are read as UTC and normalised as timegm does.
  explicit qvxDateTime(const std::tm& fields);

  int64_t GetTime() const { return time_; }
  bool IsFloating() const { return floating_; }
  // The UTC fields of the value.
  std::tm GetFields() const;
  // "%Y-%m-%dT%H:%M:%S", with "Z" for a value that carries a zone.
  std::string GetText() const;

 private:
  int64_t time_ = 0;
  bool floating_ = true;
};
