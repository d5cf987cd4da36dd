// Inverse DCT of 8x8 blocks (T.81 A.3.3) and the reduced outputs of scaled decoding. The full
// transform is the accurate integer one (13-bit constants, two passes), which meets the limits of
// IEEE 1180. Coefficients come dequantised and transposed (see kZigZagTransposed); samples come
// out centred on 0, without level shift or clamping, in rows `stride` values apart.

#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::jpeg {

void InverseDct(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride);

// The same for a block whose only non-zero coefficient is its DC one.
inline void InverseDctDc(int16_t dc, int16_t* samples, ptrdiff_t stride) {
  const int16_t value = static_cast<int16_t>((dc + 4) >> 3);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) samples[y * stride + x] = value;
  }
}

// The scalar transform that every SIMD target must equal.
void InverseDctScalar(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride);

// Whether a block whose coded coefficients end before zig-zag index `last` has all of them in its
// top-left 4x4 (zig-zag indices 0 to 9 are the first four anti-diagonals).
constexpr bool IsLowFrequency(int last) { return last <= 10; }

// The full transform of such a block, with the same samples as InverseDct, faster.
void InverseDctLow(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride);

// The full transform by the quickest of the three forms that `last` allows.
inline void InverseDctUpTo(const int16_t* coefficients, int last, int16_t* samples,
                           ptrdiff_t stride) {
  if (last <= 1) {
    InverseDctDc(coefficients[0], samples, stride);
  } else if (IsLowFrequency(last)) {
    InverseDctLow(coefficients, samples, stride);
  } else {
    InverseDct(coefficients, samples, stride);
  }
}

// The means of the full transform's samples over boxes `box_w` wide (1, 2 or 4) and `box_h` high
// (2, 4 or 8), rounded toward zero, one sample per box. `last` as for IsLowFrequency.
void InverseDctMeans(const int16_t* coefficients, int last, int box_w, int box_h, int16_t* samples,
                     ptrdiff_t stride);
void InverseDctMeansScalar(const int16_t* coefficients, int box_w, int box_h, int16_t* samples,
                           ptrdiff_t stride);

// A block reduced by `scale` (2, 4 or 8) to 4x4, 2x2 or 1x1 samples. Scale 2 averages 2x2
// squares of the full transform as (a + c + 3 + b + d) >> 2, with a + c and b + d wrapped to 16
// bits; scale 4 averages 4x4 squares as (sum + 15) >> 4; scale 8 takes DC >> 3. With
// `valid_rows` below 8, rows from valid_rows on lie below the image: scales 2 and 4 read the last
// valid row in their place, and scale 8 averages the valid rows of the full transform, rounding
// toward zero.
void ReduceBlock(const int16_t* coefficients, int scale, int valid_rows, int16_t* samples,
                 ptrdiff_t stride);

}  // namespace kit::jpeg
