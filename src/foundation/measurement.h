// Human-readable sizes, lengths and areas with their units, the normalised angle of the requests,
// and whole-number floors and ceilings.

#pragma once

#include <cstdint>
#include <string>

// The system's short byte-size text, for allocation messages.
std::string qvxFormatByteSize(int64_t bytes);
// "mm" from 1,000,000 nm, "µm" from 1,000 nm, else "nm" (by absolute value).
std::string qvxChooseLengthUnit(int64_t nm);
// A length in whole nanometres in "px", "mm", "µm" or "nm"; an empty unit is chosen.
std::string qvxFormatLength(int64_t nm, std::string unit);
// An area in square nanometres as mm², µm² or nm².
std::string qvxFormatArea(double nm2);
// Decimals by magnitude, trailing zeros removed, then a blank and the unit; "0" below 0.001.
std::string qvxFormatMeasurement(double value, const std::string& unit);

// fmodf(degrees, 360), plus 360 when degrees is negative: in [0, 360].
float qvxNormalizeAngle(float degrees);
int32_t qvxFloorToInt(float value);
int32_t qvxCeilToInt(float value);
int32_t qvxCeilDoubleToInt(double value);
