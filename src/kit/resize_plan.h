// How a resize is cut into two one-dimensional passes: for every destination column (and row), the
// first source column it reads and its fixed-point weights, and where each table sits in the
// caller's working memory. The same plan serves every instruction set, so all give equal pixels.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kit/pixels.h"

namespace kit {

// Weights are in units of 1 / kWeightOne and sum exactly to kWeightOne for every output sample.
inline constexpr int kWeightShift = 14;
inline constexpr int32_t kWeightOne = 1 << kWeightShift;

// The resampling of one axis: output i reads inputs first[i] .. first[i] + stride - 1, with the
// weights at weights[i * stride]. Taps past the last useful one have weight 0.
struct AxisTable {
  int32_t* first = nullptr;
  int16_t* weights = nullptr;
  int stride = 0;  // Taps per output, padded to what the kernels take at once.
  int lowest = 0;  // The smallest input read; first[] is relative to it.
  int span = 0;    // Inputs from `lowest` that the outputs read.
};

// The bound of the taps per output and the padding multiple that fix a table's shape.
struct AxisShape {
  int pad = 1;
  int stride = 0;
  int span = 0;  // At most this many inputs are read.
  size_t Bytes(int outputs) const;
};

// `pad` is the multiple of taps that the kernel consumes together.
AxisShape ShapeOfAxis(Interpolation interpolation, int window_size, int outputs, int pad);

// Fills a table laid out for `shape` in `memory`. Inputs beyond 0 .. source_size - 1 repeat the
// edge ones.
AxisTable BuildAxis(Interpolation interpolation, int window_start, int window_size, int source_size,
                    int outputs, const AxisShape& shape, std::span<uint8_t> memory);

}  // namespace kit
