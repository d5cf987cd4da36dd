/*
 * Works in two stages. Before a region is decoded, the frame's sampling factors and the scale
 * become a table with one entry per block of an MCU, plus the size of each component's plane.
 * During decoding, the kind stored in an entry selects how qvxReduceBlock turns that block's
 * coefficients into samples. Both stages rely on the kinds matching the plane sizes, so the kind
 * tables and the geometry must change together.
 */
#include "jpeg/indexed/block_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "jpeg/indexed/header_parser.h"
#include "kit/jpeg/idct.h"

// The frame must have at least one component. A single one is grey whatever its factors; with
// three, chroma must be 1x1, so equal ratios written with larger factors are not recognised.
std::optional<qvxJpegLayout> qvxFindJpegLayout(const qvxJpegFrameInfo& frame) {
  if (frame.components.size() == 1) return qvxJpegLayout::kGrey;
  const qvxJpegComponent& luma = frame.components[0];
  const bool chroma_full =
      std::all_of(frame.components.begin() + 1, frame.components.end(),
                  [](const qvxJpegComponent& c) { return c.horizontal == 1 && c.vertical == 1; });
  if (frame.components.size() == 3 && chroma_full) {
    if (luma.horizontal == 1 && luma.vertical == 1) return qvxJpegLayout::k444;
    if (luma.horizontal == 2 && luma.vertical == 1) return qvxJpegLayout::k422;
    if (luma.horizontal == 2 && luma.vertical == 2) return qvxJpegLayout::k420;
  }
  return std::nullopt;
}

qvxJpegLayout qvxGetJpegLayout(const qvxJpegFrameInfo& frame) {
  const std::optional<qvxJpegLayout> layout = qvxFindJpegLayout(frame);
  if (!layout) qvxThrowJpegError("unsupported sampling layout");
  return *layout;
}

namespace {

// Kinds per scale (index log2 of the scale): full-resolution blocks, 4:2:0 chroma, 4:2:2 chroma.
constexpr qvxBlockKind kFullKinds[] = {qvxBlockKind::k8x8, qvxBlockKind::k4x4, qvxBlockKind::k2x2,
                                       qvxBlockKind::k1x1};
// A 4:2:0 chroma block covers 16x16 pixels, so at 1/2 it still gives 8x8 samples, and at 1/8 it
// gives 2x2.
constexpr qvxBlockKind k420ChromaKinds[] = {qvxBlockKind::k8x8, qvxBlockKind::k8x8,
                                            qvxBlockKind::k4x4, qvxBlockKind::k2x2};
// Here a chroma block covers 16x8 pixels, which makes the reduced outputs twice as wide as high:
// 8x4 at 1/2.
constexpr qvxBlockKind k422ChromaKinds[] = {qvxBlockKind::k8x8, qvxBlockKind::k8x4,
                                            qvxBlockKind::k4x2, qvxBlockKind::k2x1};

int Log2(uint32_t scale) {
  switch (scale) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      qvxThrowJpegError("invalid scale");
  }
}

}  // namespace

std::vector<qvxBlockDecoder> qvxCreateBlockDecoders(const qvxJpegFrameInfo& frame, uint32_t scale,
                                                    std::vector<qvxPlaneGeometry>& planes) {
  const qvxJpegLayout layout = qvxGetJpegLayout(frame);
  const bool passthrough = scale == 0;
  const int step = passthrough ? 0 : Log2(scale);
  const int max_h = static_cast<int>(frame.mcu_width / 8);
  const int max_v = static_cast<int>(frame.mcu_height / 8);
  // The scaled MCU.
  const int w = static_cast<int>(frame.mcu_width) >> step;
  const int h = static_cast<int>(frame.mcu_height) >> step;
  std::vector<qvxBlockDecoder> decoders;
  planes.clear();
  for (size_t c = 0; c < frame.components.size(); ++c) {
    const qvxJpegComponent& component = frame.components[c];
    const bool full = component.horizontal == max_h && component.vertical == max_v;
    // At full scale a subsampled component keeps its own resolution and is replicated when
    // converted; at reduced scales every plane has the reduced MCU's resolution.
    if (step == 0) {
      // Passthrough has step 0 too and gets these sizes. For 4:2:0 they are 16x16, 8x8 and 8x8,
      // whereas at 1/2 all three planes are 8x8.
      planes.push_back({8 * component.horizontal, 8 * component.vertical});
    } else {
      planes.push_back({w, h});
    }
    for (int b = 0; b < component.horizontal * component.vertical; ++b) {
      qvxBlockDecoder decoder;
      decoder.component = static_cast<int>(c);
      if (passthrough) {
        decoder.kind = qvxBlockKind::kPassthrough;
      } else if (full || step == 0) {
        // The four luma blocks of 4:2:0 at 1/2 are 4x4 each and land at (0,0), (4,0), (0,4) and
        // (4,4).
        decoder.kind = kFullKinds[step];
        const int block_w = 8 >> step;
        decoder.x = (b % component.horizontal) * block_w;
        decoder.y = (b / component.horizontal) * block_w;
      } else {
        // Chroma has factors 1x1 in these layouts, so its one block fills the whole reduced MCU
        // and x and y stay 0.
        decoder.kind =
            layout == qvxJpegLayout::k420 ? k420ChromaKinds[step] : k422ChromaKinds[step];
      }
      decoders.push_back(decoder);
    }
  }
  return decoders;
}

namespace {

// The size of a kind's output.
constexpr int OutputWidth(qvxBlockKind kind) {
  switch (kind) {
    case qvxBlockKind::k8x8:
    case qvxBlockKind::k8x4:
      return 8;
    case qvxBlockKind::k4x4:
    case qvxBlockKind::k4x2:
      return 4;
    case qvxBlockKind::k2x2:
    case qvxBlockKind::k2x1:
      return 2;
    default:
      return 1;
  }
}

constexpr int OutputHeight(qvxBlockKind kind) {
  switch (kind) {
    case qvxBlockKind::k8x8:
      return 8;
    case qvxBlockKind::k8x4:
    case qvxBlockKind::k4x4:
      return 4;
    case qvxBlockKind::k4x2:
    case qvxBlockKind::k2x2:
      return 2;
    default:
      return 1;
  }
}

}  // namespace

void qvxReduceBlock(qvxBlockKind kind, const int16_t* coefficients, int last, int16_t* out,
                    ptrdiff_t stride) {
  // The DC coefficient is eight times the block's mean. The shift rounds down, so a DC of 12 gives
  // 1 here but 2 in the DC-only branch below, which adds 4 first.
  if (kind == qvxBlockKind::k1x1) {
    out[0] = static_cast<int16_t>(coefficients[0] >> 3);
    return;
  }
  if (kind == qvxBlockKind::k8x8) {
    kit::jpeg::InverseDctUpTo(coefficients, last, out, stride);
    return;
  }
  // Each output sample is the mean of a box of the 8x8 block: k8x4 has width 8 and height 4, so
  // its boxes are 8 >> 3 = 1 wide and 8 >> 2 = 2 high.
  const int width = OutputWidth(kind);
  const int height = OutputHeight(kind);
  if (last <= 1) {
    // Every sample is the DC one (as InverseDctDc gives it), so every mean is too.
    const int16_t value = static_cast<int16_t>((coefficients[0] + 4) >> 3);
    // A row of up to four samples is one store.
    const uint64_t row = static_cast<uint16_t>(value) * 0x0001000100010001ull;
    // All four 16-bit lanes of the row are equal, so copying its first 4 or 8 bytes works in
    // either byte order. The cast to uint16_t keeps the sign from spreading: without it, -2 would
    // fill the upper lanes with -3.
    for (int y = 0; y < height; ++y) {
      int16_t* target = out + y * stride;
      if (width == 4) {
        std::memcpy(target, &row, 8);
      } else if (width == 2) {
        std::memcpy(target, &row, 4);
      } else {
        for (int x = 0; x < width; ++x) target[x] = value;
      }
    }
    return;
  }
  // The means of boxes of the full transform, truncated toward zero.
  // The sizes are powers of two: shifts, not divisions, per block.
  kit::jpeg::InverseDctMeans(coefficients, last,
                             8 >> std::countr_zero(static_cast<unsigned>(width)),
                             8 >> std::countr_zero(static_cast<unsigned>(height)), out, stride);
}
