// Forward DCT of 8x8 blocks (T.81 A.3.3) with quantisation, the encoder's twin of idct.h: a
// scaled transform in single precision whose scale factors the quantiser divides out, rounding
// half away from zero. Quantised coefficients come out transposed (see kZigZagTransposed).

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kit::jpeg {

// Reciprocals of each quantisation value times the transform's scale, in transposed block order.
struct ForwardQuantTable {
  alignas(32) std::array<float, 64> reciprocal{};
};

// `values` are the 64 quantisation values in zig-zag order, each 1 to 65535.
ForwardQuantTable PrepareForwardQuant(const uint16_t* values);

// `samples` are level-shifted (value - 128), in rows `stride` values apart. Returns the mask of
// non-zero coefficients in zig-zag order, bit k for position k, as the block coder walks them.
uint64_t ForwardDctQuantise(const int16_t* samples, ptrdiff_t stride,
                            const ForwardQuantTable& table, int16_t* coefficients);
uint64_t ForwardDctQuantiseScalar(const int16_t* samples, ptrdiff_t stride,
                                  const ForwardQuantTable& table, int16_t* coefficients);

// ForwardDctQuantise of the instruction set chosen now, for a caller that transforms every block
// of an image and so chooses once.
using ForwardDctFunction = uint64_t (*)(const int16_t* samples, ptrdiff_t stride,
                                        const ForwardQuantTable& table, int16_t* coefficients);
ForwardDctFunction ChosenForwardDct();

// The same mask for coefficients from elsewhere.
uint64_t NonZeroMask(const int16_t* coefficients);
uint64_t NonZeroMaskScalar(const int16_t* coefficients);

}  // namespace kit::jpeg
