// Numbers with units, in the "C" locale.

#include "foundation/measurement.h"

#include <cmath>
#include <limits>

#include "foundation/format.h"
#include "platform/byte_size_text.h"

namespace {

constexpr char kMicro[] = "\xC2\xB5";    // µ
constexpr char kSquared[] = "\xC2\xB2";  // ²
const std::string kMicrometre = std::string(kMicro) + "m";

int32_t ToInt(double value) {
  // The conversion's result for values beyond int is the lowest int on x86; say so portably.
  if (!(value >= -2147483648.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

std::string qvxFormatByteSize(int64_t bytes) { return qvxOsFormatByteSize(bytes); }

std::string qvxChooseLengthUnit(int64_t nm) {
  const uint64_t magnitude =
      nm < 0 ? uint64_t{0} - static_cast<uint64_t>(nm) : static_cast<uint64_t>(nm);
  if (magnitude >= 1000000) return "mm";
  if (magnitude >= 1000) return kMicrometre;
  return "nm";
}

std::string qvxFormatMeasurement(double value, const std::string& unit) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 0.001)) return "0";
  const int decimals = magnitude >= 100    ? 0
                       : magnitude >= 10   ? 1
                       : magnitude >= 1    ? 2
                       : magnitude >= 0.1  ? 3
                       : magnitude >= 0.01 ? 4
                                           : 5;
  std::string text = qvxFormat("%.*f", decimals, value);
  if (text.find('.') != std::string::npos || text.find(',') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    while (!text.empty() && text.back() == '.') text.pop_back();
    while (!text.empty() && text.back() == ',') text.pop_back();
  }
  if (!unit.empty()) text += " " + unit;
  return text;
}

std::string qvxFormatLength(int64_t nm, std::string unit) {
  if (unit.empty()) unit = qvxChooseLengthUnit(nm);
  if (unit == "px") return qvxFormat("%d px", static_cast<int>(nm));
  if (unit == "mm") return qvxFormatMeasurement(static_cast<double>(nm) / 1000000.0, "mm");
  if (unit == kMicrometre) {
    return qvxFormatMeasurement(static_cast<double>(nm) / 1000.0, kMicrometre);
  }
  return qvxFormatMeasurement(static_cast<double>(nm), "nm");
}

std::string qvxFormatArea(double nm2) {
  if (nm2 > 1e10) return qvxFormatMeasurement(nm2 / 1e12, qvxFormat("mm%s", kSquared));
  if (nm2 > 10000) return qvxFormatMeasurement(nm2 / 1e6, qvxFormat("%sm%s", kMicro, kSquared));
  return qvxFormatMeasurement(nm2, qvxFormat("nm%s", kSquared));
}

float qvxNormalizeAngle(float degrees) {
  float angle = std::fmod(degrees, 360.0f);
  if (degrees < 0.0f) angle += 360.0f;
  return angle;
}

int32_t qvxFloorToInt(float value) { return ToInt(std::floor(static_cast<double>(value))); }
int32_t qvxCeilToInt(float value) { return ToInt(std::ceil(static_cast<double>(value))); }
int32_t qvxCeilDoubleToInt(double value) { return ToInt(std::ceil(value)); }
