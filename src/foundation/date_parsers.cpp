// The two fixed-width date forms of slide files.

#include "foundation/date_parsers.h"

#include "foundation/exception.h"
#include "foundation/variant.h"

namespace {

// Offset of the first character of each field within the text; the year takes four characters from
// there, the other fields two.
struct FieldPlaces {
  size_t year, month, day, hour, minute, second;
};

constexpr size_t kDateTextLength = 19;

int Field(const std::string& text, size_t at, size_t length) {
  return qvxVariant(text.substr(at, length)).ToInt();
}

qvxDateTime Parse(const std::string& text, const FieldPlaces& places) {
  // This test must come first: it keeps every offset inside the text, so substr can't throw for a
  // short one.
  if (text.size() != kDateTextLength) {
    throw qvxException(qvxErrorCode::kInvalidParameter, text, true);
  }
  std::tm fields{};
  // std::tm counts years from 1900 and months from 0, so "2009:03:15" gives 109 and 2.
  fields.tm_year = Field(text, places.year, 4) - 1900;
  fields.tm_mon = Field(text, places.month, 2) - 1;
  fields.tm_mday = Field(text, places.day, 2);
  fields.tm_hour = Field(text, places.hour, 2);
  fields.tm_min = Field(text, places.minute, 2);
  fields.tm_sec = Field(text, places.second, 2);
  return qvxDateTime(fields);
}

}  // namespace

qvxDateTime qvxParseTiffDateTime(const std::string& text) {
  return Parse(text, {0, 5, 8, 11, 14, 17});
}

qvxDateTime qvxParseMrxsDateTime(const std::string& text) {
  return Parse(text, {6, 3, 0, 11, 14, 17});
}
