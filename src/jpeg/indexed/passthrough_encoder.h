// Copies a rectangle of a baseline stream as JPEG without decoding it to pixels: the quantised
// coefficients of the covered MCUs are coded again with the example tables of T.81 Annex K, and
// a header is written that carries the source's own quantisation tables and their assignment to
// the components. Only three-component streams whose chroma is not subsampled beyond the
// luminance's MCU (4:4:4, 4:2:2, 4:2:0) can be described by that header.

#pragma once

#include <array>
#include <cstdint>

#include "foundation/buffer.h"
#include "image/geometry.h"
#include "jpeg/indexed/frame_info.h"
#include "kit/jpeg/bit_writer.h"
#include "kit/jpeg/huffman_table.h"

class qvxPassthroughEncoder {
 public:
  explicit qvxPassthroughEncoder(const qvxJpegFrameInfo& frame);

  // Whether the stream can be copied this way.
  static bool CanDescribe(const qvxJpegFrameInfo& frame);

  // One block of quantised, transposed coefficients of the given component.
  void EncodeBlock(int component, const int16_t* coefficients);
  // The whole stream, header and EOI included, for an image of the given size.
  qvxBuffer Finish(qvxSize size);

 private:
  void Reserve();
  qvxBuffer WriteHeader(qvxSize size, uint32_t data_size) const;

  const qvxJpegFrameInfo& frame_;
  std::array<kit::jpeg::HuffmanEncodeTable, 4> tables_;  // Luma DC, luma AC, chroma DC, AC.
  qvxBuffer output_;
  kit::jpeg::BitWriter writer_;
  std::array<int32_t, 3> predictors_{};
};
