// What becomes of each 8x8 block of an MCU once it is entropy-decoded: its samples at the decode
// scale, written into the MCU row's sample plane of its component. At full scale that is the
// inverse transform; at 1/2, 1/4 and 1/8 the transform averaged down, or at 1/8 for a
// full-resolution component the DC value alone, so that colour conversion sees only the reduced
// samples. In passthrough mode a block is coded again instead.
//
// The decoders of one MCU form a table built once per region; the decode loop dispatches on the
// kind without a virtual call per block.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "jpeg/indexed/frame_info.h"

// Named for the samples a block gives, wide x high.
enum class qvxBlockKind { k8x8, k8x4, k4x4, k4x2, k2x2, k2x1, k1x1, kPassthrough };

struct qvxBlockDecoder {
  qvxBlockKind kind = qvxBlockKind::k8x8;
  int component = 0;
  // Where the block's samples go inside its MCU, in its component's plane.
  int x = 0;
  int y = 0;
};

// Samples per MCU of each component's plane at a scale, and the plane's rows per MCU row.
struct qvxPlaneGeometry {
  int width = 0;
  int height = 0;
};

// The block decoders of an MCU at the scale (1, 2, 4 or 8; 0 for passthrough), in scan order,
// and each component's plane geometry. A layout without block decoders fails with 1025 before
// anything is decoded.
std::vector<qvxBlockDecoder> qvxCreateBlockDecoders(const qvxJpegFrameInfo& frame, uint32_t scale,
                                                    std::vector<qvxPlaneGeometry>& planes);

// The layout of the frame, if it is one of the four.
std::optional<qvxJpegLayout> qvxFindJpegLayout(const qvxJpegFrameInfo& frame);
// The same, failing with 1025 for any other layout.
qvxJpegLayout qvxGetJpegLayout(const qvxJpegFrameInfo& frame);

// Turns dequantised, transposed coefficients into samples (centred on 0) at `out`, rows
// `stride` apart. `last` is one past the zig-zag index of the block's last coefficient.
void qvxReduceBlock(qvxBlockKind kind, const int16_t* coefficients, int last, int16_t* out,
                    ptrdiff_t stride);
