// The two passes of a separable resize, each chosen once per call for the processor. The vertical
// pass blends source rows into one intermediate row; the horizontal pass filters that row into a
// destination row. Eight-bit samples stay as 16-bit words with kIntermediateShift fraction bits in
// between, and 16-bit ones as 32-bit words, so that neither the rounding nor the overshoot of the
// first pass reaches the result.

#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/resize_plan.h"

namespace kit {

inline constexpr int kIntermediateShift = 6;

// Reads `count` samples from each of `table.stride` rows, whose weights start at `weights`.
void BlendRows8(const uint8_t* const* rows, const int16_t* weights, int taps, size_t count,
                int16_t* out);
void BlendRows16(const uint8_t* const* rows, const int16_t* weights, int taps, size_t count,
                 int32_t* out);

// Writes `width` pixels of `channels` samples. `in` must be readable for table.span +
// table.stride + 4 pixels.
void FilterRow8(const int16_t* in, const AxisTable& table, int width, int channels, uint8_t* out);
void FilterRow16(const int32_t* in, const AxisTable& table, int width, int channels, uint8_t* out);

}  // namespace kit
