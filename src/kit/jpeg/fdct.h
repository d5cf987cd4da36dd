// Forward DCT of 8x8 blocks (T.81 A.3.3) with quantisation, the encoder's twin of idct.h: the
// accurate integer transform, then division by the quantisation values rounded half away from
// zero. Quantised coefficients come out transposed (see kZigZagTransposed).

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kit::jpeg {

// Reciprocals of eight times each quantisation value, in the transposed block order.
struct ForwardQuantTable {
  alignas(32) std::array<float, 64> reciprocal{};
};

// `values` are the 64 quantisation values in zig-zag order, each 1 to 65535.
ForwardQuantTable PrepareForwardQuant(const uint16_t* values);

// `samples` are level-shifted (value - 128), in rows `stride` values apart.
void ForwardDctQuantise(const int16_t* samples, ptrdiff_t stride, const ForwardQuantTable& table,
                        int16_t* coefficients);
void ForwardDctQuantiseScalar(const int16_t* samples, ptrdiff_t stride,
                              const ForwardQuantTable& table, int16_t* coefficients);

}  // namespace kit::jpeg
