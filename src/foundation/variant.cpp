// Conversions of the variant between its kinds, with their range checks.

#include "foundation/variant.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>

#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/no_case.h"
#include "platform/c_locale.h"

namespace {

// Converts the tagged value to numbers, texts, booleans and buffers, and compares two values. The
// narrower integer conversions all go through the 64-bit one and then a range check, while texts
// have their decimal point unified before they are parsed. An empty value converts to zero, false
// or an empty text, but a buffer can be taken only from a binary value, and a binary value
// converts to nothing else.
constexpr char kBinaryInfo[] = "Attempted variant conversion from binary to other type.";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Texts read as numbers take either ',' or '.' as the decimal point (on a machine whose own
// is one of them); the rewritten text is then read with '.' whatever the host's locale.
std::string NormaliseDecimalPoint(std::string text) {
  const char point = qvxDecimalPoint();
  for (char& c : text) {
    // With '.' as the machine's point only commas need rewriting: "1,5" becomes "1.5". Grouping is
    // not recognised, so "1,234" is read as a fraction.
    if (point == '.') {
      if (c == ',') c = '.';
    } else if (c == '.' || c == point) {
      c = '.';
    }
  }
  return text;
}

// strtoll in base 10: blanks, a sign, digits up to the first other character; saturating.
int64_t ParseInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t magnitude = 0;
  // The negative range reaches one further than the positive, to 2^63 in magnitude.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    // Tested before multiplying, so the magnitude never passes the limit. At 922337203685477580 a
    // further digit 8 would exceed the positive limit, and the result saturates.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  // Negating as unsigned lets the magnitude 2^63 become the lowest value without signed overflow.
  return negative ? static_cast<int64_t>(uint64_t{0} - magnitude) : static_cast<int64_t>(magnitude);
}

double ParseDouble(const std::string& text) {
  return qvxOsParseDoubleCLocale(text.c_str(), nullptr);
}

// A double truncated toward zero; outside the signed 64-bit range, or NaN, the lowest value.
int64_t TruncateDouble(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // The negated test also catches NaN, for which both comparisons are false. The upper bound is
  // exclusive because 2^63 itself does not fit, and casting it would be undefined.
  if (!(value >= -kTwoTo63 && value < kTwoTo63)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

template <typename Target>
Target CheckedRange(const qvxVariant& variant, int64_t value, int64_t low, int64_t high,
                    const char* name) {
  // The check runs on the 64-bit value, before the cast could drop high bits. The message needs
  // the variant as text, which cannot fail here because a binary value has already thrown in
  // ToInt64.
  if (value < low || value > high) {
    throw qvxException(qvxErrorCode::kConversionRange, variant.ToString() + " -> " + name, true);
  }
  return static_cast<Target>(value);
}

}  // namespace

char qvxDecimalPoint() {
  // A function-local static is initialised once, even with several threads calling, so a later
  // change of locale goes unnoticed.
  static const char point = [] {
    try {
      return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (...) {
      return '.';  // the user's locale is not installed
    }
  }();
  return point;
}

void qvxVariant::SetBuffer(const qvxBuffer& buffer) { value_ = BufferBox(buffer); }

void qvxVariant::FailBinary() {
  throw qvxException(qvxErrorCode::kBinaryConversion, kBinaryInfo, true);
}

void qvxVariant::CheckBinary() const {
  if (GetType() != qvxVariantType::kBinary) FailBinary();
}

std::span<const uint8_t> qvxVariant::BinaryBytes() const {
  const BufferBox& box = std::get<BufferBox>(value_);
  // The box holds no buffer once it has been moved from; that reads as zero bytes.
  return box.buffer ? box.buffer->Bytes() : std::span<const uint8_t>();
}

int64_t qvxVariant::ToInt64() const {
  switch (GetType()) {
    case qvxVariantType::kInteger:
      return std::get<int64_t>(value_);
    case qvxVariantType::kFloat:
      return TruncateDouble(std::get<double>(value_));
    case qvxVariantType::kText:
      // Parsing stops at the rewritten point, so "12,7" gives 12, and "1e3" gives 1 because
      // exponents are not read.
      return ParseInteger(NormaliseDecimalPoint(std::get<std::string>(value_)));
    case qvxVariantType::kBinary:
      // FailBinary does not return, so control never falls into the next case.
      FailBinary();
    case qvxVariantType::kEmpty:
      break;
  }
  return 0;
}

int32_t qvxVariant::ToInt() const {
  return CheckedRange<int32_t>(*this, ToInt64(), std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max(), "int");
}

uint16_t qvxVariant::ToWord() const {
  return CheckedRange<uint16_t>(*this, ToInt64(), 0, 0xFFFF, "word");
}

uint32_t qvxVariant::ToDword() const {
  return CheckedRange<uint32_t>(*this, ToInt64(), 0, 0xFFFFFFFFLL, "dword");
}

double qvxVariant::ToDouble() const {
  switch (GetType()) {
    case qvxVariantType::kInteger:
      return static_cast<double>(std::get<int64_t>(value_));
    case qvxVariantType::kFloat:
      return std::get<double>(value_);
    case qvxVariantType::kText:
      return ParseDouble(NormaliseDecimalPoint(std::get<std::string>(value_)));
    case qvxVariantType::kBinary:
      FailBinary();
    case qvxVariantType::kEmpty:
      break;
  }
  return 0.0;
}

float qvxVariant::ToFloat() const { return static_cast<float>(ToDouble()); }

// The words are tried first and only as whole texts, without case. Anything else goes through the
// integer conversion, so "2" is true, while "maybe" and 0.5 are both false. A binary value throws.
bool qvxVariant::ToBool() const {
  if (GetType() == qvxVariantType::kText) {
    const std::string& text = std::get<std::string>(value_);
    for (const char* word : {"True", "Yes", "On"}) {
      if (qvxCompareNoCase(text.c_str(), word) == 0) return true;
    }
    for (const char* word : {"False", "No", "Off"}) {
      if (qvxCompareNoCase(text.c_str(), word) == 0) return false;
    }
  }
  return ToInt64() != 0;
}

std::string qvxVariant::ToString() const {
  switch (GetType()) {
    case qvxVariantType::kInteger:
      return qvxFormat("%lld", static_cast<long long>(std::get<int64_t>(value_)));
    case qvxVariantType::kFloat:
      // Six digits follow the point, so a small or precise number does not survive a round trip
      // through text: 0.1234567 becomes "0.123457".
      return qvxFormat("%f", std::get<double>(value_));
    case qvxVariantType::kText:
      return std::get<std::string>(value_);
    case qvxVariantType::kBinary:
      FailBinary();
    case qvxVariantType::kEmpty:
      break;
  }
  return {};
}

qvxBuffer qvxVariant::ToBuffer() const {
  CheckBinary();
  const BufferBox& box = std::get<BufferBox>(value_);
  return box.buffer ? qvxBuffer(*box.buffer) : qvxBuffer();
}

// Not symmetric, since the left operand picks the type: integer 1 equals the text "1.5", which is
// cut to 1, but the text "1.5" does not equal integer 1. Likewise integer 0 equals an empty value,
// but not the other way round.
bool qvxVariant::operator==(const qvxVariant& other) const {
  switch (GetType()) {
    case qvxVariantType::kEmpty:
      return other.IsEmpty();
    case qvxVariantType::kInteger: {
      const int64_t theirs = other.ToInt64();
      return theirs == ToInt64();
    }
    case qvxVariantType::kFloat: {
      const double theirs = other.ToDouble();
      return theirs == ToDouble();
    }
    case qvxVariantType::kText: {
      const std::string theirs = other.ToString();
      return theirs == ToString();
    }
    case qvxVariantType::kBinary: {
      // Equal only when the bytes are: the size and every byte.
      other.CheckBinary();
      const std::span<const uint8_t> theirs = other.BinaryBytes();
      const std::span<const uint8_t> mine = BinaryBytes();
      // The emptiness test keeps null pointers of empty spans away from memcmp.
      return mine.size() == theirs.size() &&
             (mine.empty() || std::memcmp(mine.data(), theirs.data(), mine.size()) == 0);
    }
  }
  return false;
}
