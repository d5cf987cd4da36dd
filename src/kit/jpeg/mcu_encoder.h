// Sequential coding of MCUs straight from level-shifted samples: each block's forward transform,
// quantisation and Huffman coding in one pass, with no call per block, so that a run of MCUs is
// coded while its samples are in cache.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kit/jpeg/bit_writer.h"
#include "kit/jpeg/fdct.h"
#include "kit/jpeg/huffman_table.h"

namespace kit::jpeg {

// One block of an MCU, in the order of the scan.
struct McuBlock {
  const int16_t* samples = nullptr;  // Its top left sample in MCU 0 of the row.
  ptrdiff_t stride = 0;              // Between sample rows.
  ptrdiff_t step = 0;                // Between the same block of neighbouring MCUs.
  const ForwardQuantTable* quant = nullptr;
  const HuffmanEncodeTable* dc = nullptr;
  const HuffmanEncodeTable* ac = nullptr;
  int component = 0;  // Which of the predictors its DC difference uses, 0 to 3.
};

// Codes MCUs `first` to `first + count - 1` of a row, each block as ForwardDctQuantise and
// EncodeBlock would. The caller reserves room for count x blocks x kMaxBlockBytes.
void EncodeMcus(BitWriter& writer, std::span<const McuBlock> blocks,
                std::span<int32_t, 4> dc_predictors, int first, int count);

}  // namespace kit::jpeg
