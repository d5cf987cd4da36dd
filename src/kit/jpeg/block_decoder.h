// Huffman decoding of 8x8 blocks (T.81 F.2.2 for sequential scans, G.2 for progressive ones).
// Sequential blocks are stored in natural order, transposed (index 8u + v, see kZigZagTransposed),
// into a block that the caller has zeroed, and dequantised once the block ends, by one vector
// product; progressive scans keep quantised coefficients, which later scans refine.

#pragma once

#include <cstdint>
#include <span>

#include "kit/jpeg/bit_reader.h"
#include "kit/jpeg/huffman_table.h"
#include "kit/jpeg/status.h"
#include "kit/jpeg/tables.h"

namespace kit::jpeg {

// `dequantise` holds the 64 quantisation values in the blocks' transposed order; all ones keep
// the quantised values. `last` becomes one more than the zig-zag index of the last coefficient
// coded, so 1 for a block with only its DC coefficient.
Status DecodeBlock(BitReader& reader, const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac,
                   const int16_t* dequantise, int32_t& dc_predictor, int16_t* block, int& last);

// Zeroes again the coefficients that decoding a block with this `last` may have set, so that the
// next block can be decoded into it: up to three one by one (each costs a load and a store), more
// as the whole block, in eight stores.
inline void ClearBlock(int16_t* block, int last) {
  if (last <= 3) {
    for (int k = 0; k < last; ++k) block[kZigZagTransposed[k]] = 0;
    return;
  }
  // Eight vector stores: a library memset of 128 bytes may take a string instruction, which costs
  // more than the stores themselves.
  using Row = int16_t __attribute__((vector_size(16), aligned(2), may_alias));
  Row* rows = reinterpret_cast<Row*>(block);
  for (int i = 0; i < 8; ++i) rows[i] = Row{};
}

// The blocks of one MCU in one call, the bit buffer kept in registers between them. `store`
// false reads past them. A block marked `dc_only` stores its dequantised DC coefficient alone
// (`last` 1), its AC codes read past as where nothing is stored.
struct BlockToDecode {
  const HuffmanDecodeTable* dc;
  const HuffmanDecodeTable* ac;
  const int16_t* dequantise;
  int32_t* dc_predictor;
  int16_t* coefficients;
  int* last;
  bool dc_only;
};
Status DecodeBlocks(BitReader& reader, std::span<const BlockToDecode> blocks, bool store);

// Reads past a block without storing it.
Status SkipBlock(BitReader& reader, const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac,
                 int32_t& dc_predictor);

// Progressive scans (T.81 G.1.2.1 and G.1.2.2), on quantised coefficients in natural order.
Status DecodeDcFirst(BitReader& reader, const HuffmanDecodeTable& dc, int al, int32_t& dc_predictor,
                     int16_t* block);
Status DecodeDcRefine(BitReader& reader, int al, int16_t* block);
Status DecodeAcFirst(BitReader& reader, const HuffmanDecodeTable& ac, int ss, int se, int al,
                     int16_t* block);
Status DecodeAcRefine(BitReader& reader, const HuffmanDecodeTable& ac, int ss, int se, int al,
                      int16_t* block);

}  // namespace kit::jpeg
