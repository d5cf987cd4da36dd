// Huffman coding of 8x8 blocks of quantised coefficients, transposed as fdct.h leaves them:
// sequential blocks (T.81 F.1.2) and the four kinds of progressive scan (G.1.2), whose symbols
// can also be counted for building optimal tables.

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/jpeg/bit_writer.h"
#include "kit/jpeg/huffman_table.h"

namespace kit::jpeg {

// The size of each value v from -kSizedRange to kSizedRange - 1 at v + kSizedRange: the bit count
// of its magnitude (T.81 F.1.2.1). Every coefficient and DC difference of a block transformed from
// 8-bit samples lies in this range; the leading-zero count that would replace the table is an
// instruction of no target that the coders are compiled for.
inline constexpr int kSizedRange = 4096;
struct ValueSizes {
  std::array<uint8_t, 2 * kSizedRange> size;
};
constexpr ValueSizes MakeValueSizes() {
  ValueSizes sizes{};
  for (size_t index = 0; index < sizes.size.size(); ++index) {
    const int v = static_cast<int>(index) - kSizedRange;
    auto magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
    uint8_t size = 0;
    for (; magnitude != 0; magnitude >>= 1) ++size;
    sizes.size[index] = size;
  }
  return sizes;
}
inline constexpr ValueSizes kValueSizes = MakeValueSizes();

// `nonzero` has bit k set for each non-zero coefficient at zig-zag position k (as
// ForwardDctQuantise and NonZeroMask return it).
void EncodeBlock(BitWriter& output, const int16_t* coefficients, uint64_t nonzero,
                 int32_t& dc_predictor, const HuffmanEncodeTable& dc, const HuffmanEncodeTable& ac);
// EncodeBlock of the instruction set chosen now, for a caller that codes every block of a scan.
using EncodeBlockFunction = void (*)(BitWriter& output, const int16_t* coefficients,
                                     uint64_t nonzero, int32_t& dc_predictor,
                                     const HuffmanEncodeTable& dc, const HuffmanEncodeTable& ac);
EncodeBlockFunction ChosenBlockEncoder();
// The same, coefficient by coefficient in zig-zag order: the reference of the tests.
void EncodeBlockReference(BitWriter& output, const int16_t* coefficients, int32_t& dc_predictor,
                          const HuffmanEncodeTable& dc, const HuffmanEncodeTable& ac);

// Codes or counts the scans of a progressive stream. One coder serves one scan; Finish ends a
// restart interval or the scan, writing any pending end-of-band run. Room: each call writes at
// most kMaxBlockBytes plus, for refinement scans, the correction bits that it releases.
class ProgressiveCoder {
 public:
  // With `counts`, symbols are counted instead of written, and `table` may be null.
  ProgressiveCoder(BitWriter* writer, const HuffmanEncodeTable* table,
                   std::array<uint32_t, 256>* counts, int ss, int se, int ah, int al)
      : writer_(writer), table_(table), counts_(counts), ss_(ss), se_(se), al_(al) {
    (void)ah;  // The caller picks the refinement calls; the coder needs only the low bit.
  }

  void DcFirst(const int16_t* coefficients, int32_t& dc_predictor);
  void DcRefine(const int16_t* coefficients);
  void AcFirst(const int16_t* coefficients);
  void AcRefine(const int16_t* coefficients);
  void Finish();

 private:
  void Symbol(int symbol);
  void Bits(uint32_t value, int length);
  void FlushRun();

  BitWriter* writer_;
  const HuffmanEncodeTable* table_;
  std::array<uint32_t, 256>* counts_;
  int ss_, se_, al_;
  int eob_run_ = 0;
  std::vector<uint8_t> corrections_;  // Correction bits held back with the end-of-band run.
};

}  // namespace kit::jpeg
