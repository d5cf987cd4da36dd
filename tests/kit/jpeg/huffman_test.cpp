/*
 * Checks the JPEG codec's entropy coding from the bottom up: Huffman table building, single
 * blocks, whole MCUs and the bit reader's handling of 0xFF bytes. Blocks pass through a BitWriter
 * into a byte buffer and, in the round trip, back through a BitReader. Writer, reader and DC
 * predictors carry state from call to call, so blocks must be decoded or skipped in the order they
 * were coded, with a Flush before the bytes are read or measured. The coder tests take their
 * expected bytes from the plain reference coder once, then compare every processor's output with
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "kit/jpeg/block_decoder.h"
#include "kit/jpeg/block_encoder.h"
#include "kit/jpeg/colour_encode.h"
#include "kit/jpeg/fdct.h"
#include "kit/jpeg/huffman_table.h"
#include "kit/jpeg/mcu_encoder.h"
#include "kit/jpeg/tables.h"
#include "support/picture.h"
#include "support/processors.h"

namespace {

using namespace kit::jpeg;

// counts[i] is the number of codes of i + 1 bits. One bit has only the patterns 0 and 1, so three
// such codes cannot exist, whatever the symbols are.
TEST(HuffmanTable, RefusesCountsThatNoCodeHas) {
  HuffmanDecodeTable table;
  std::array<uint8_t, 16> counts{};
  counts[0] = 3;  // Three codes of one bit.
  const uint8_t symbols[3] = {1, 2, 3};
  EXPECT_EQ(BuildDecodeTable(counts, symbols, false, table), Status::kBadTable);
  // A single one-bit code leaves the other pattern unused, and such an incomplete code is
  // accepted. The refused definition before it must not stop the same table object from being
  // built now.
  counts[0] = 1;
  EXPECT_EQ(BuildDecodeTable(counts, std::span<const uint8_t>(symbols, 1), false, table),
            Status::kOk);
}

// A table given the definition it holds keeps it; given another, it becomes that one.
TEST(HuffmanTable, RebuildsOnlyForAnotherDefinition) {
  const std::span<const uint8_t> luma(kLuminanceAc.symbols, 162);
  const std::span<const uint8_t> chroma(kChrominanceAc.symbols, 162);
  HuffmanDecodeTable fresh_luma;
  HuffmanDecodeTable fresh_chroma;
  ASSERT_EQ(BuildDecodeTable(kLuminanceAc.counts, luma, true, fresh_luma), Status::kOk);
  ASSERT_EQ(BuildDecodeTable(kChrominanceAc.counts, chroma, true, fresh_chroma), Status::kOk);
  // One table alternates between the two definitions, and the second round puts luma over chroma,
  // so anything left behind by the previous build shows up against the tables built once from new.
  HuffmanDecodeTable table;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(BuildDecodeTable(kLuminanceAc.counts, luma, true, table), Status::kOk);
    EXPECT_EQ(table.lookup, fresh_luma.lookup);
    EXPECT_EQ(table.pairs, fresh_luma.pairs);
    ASSERT_EQ(BuildDecodeTable(kChrominanceAc.counts, chroma, true, table), Status::kOk);
    EXPECT_EQ(table.lookup, fresh_chroma.lookup);
    EXPECT_EQ(table.symbols, fresh_chroma.symbols);
  }
  // The same counts with other symbols are another definition.
  std::array<uint8_t, 162> swapped;
  std::copy(luma.begin(), luma.end(), swapped.begin());
  // Counts, and with them the code words, stay the same; only the meaning of the first two codes
  // changes. A table that compared counts alone would wrongly keep what it holds.
  std::swap(swapped[0], swapped[1]);
  // The loop ended on chroma, whose counts differ. Luma has to be in the table first, or the next
  // build would be a rebuild in any case and prove nothing about symbols.
  ASSERT_EQ(BuildDecodeTable(kLuminanceAc.counts, luma, true, table), Status::kOk);
  ASSERT_EQ(BuildDecodeTable(kLuminanceAc.counts, swapped, true, table), Status::kOk);
  EXPECT_NE(table.lookup, fresh_luma.lookup);
}

// Blocks coded with the standard tables decode to what was coded, through both lookup paths.
TEST(BlockCoders, RoundTripRandomBlocks) {
  HuffmanDecodeTable dc_decode;
  HuffmanDecodeTable ac_decode;
  HuffmanEncodeTable dc_encode;
  HuffmanEncodeTable ac_encode;
  ASSERT_EQ(BuildDecodeTable(kLuminanceDc.counts,
                             std::span<const uint8_t>(kLuminanceDc.symbols, 12), false, dc_decode),
            Status::kOk);
  ASSERT_EQ(BuildDecodeTable(kLuminanceAc.counts,
                             std::span<const uint8_t>(kLuminanceAc.symbols, 162), true, ac_decode),
            Status::kOk);
  ASSERT_EQ(BuildEncodeTable(kLuminanceDc.counts,
                             std::span<const uint8_t>(kLuminanceDc.symbols, 12), dc_encode),
            Status::kOk);
  ASSERT_EQ(BuildEncodeTable(kLuminanceAc.counts,
                             std::span<const uint8_t>(kLuminanceAc.symbols, 162), ac_encode),
            Status::kOk);
  std::mt19937 random(4);
  // Small values give codes short enough for two to share a lookup; some blocks end on their
  // last coefficient, with the next block's codes right behind it.
  std::vector<std::array<int16_t, 64>> blocks(2000);
  for (auto& block : blocks) {
    block.fill(0);
    // An upper limit on the non-zero coefficients, not their number: positions are drawn with
    // repeats, and position 0, the DC value, is among them.
    const int density = static_cast<int>(random() % 64);
    const int range = std::array{1, 3, 15, 1023}[random() % 4];
    // Never gives zero. With range 3, random() % 6 - 3 lies in -3..2, and moving 0..2 up by one
    // gives -3..-1 and 1..3. At most 1023 in magnitude, AC values need ten bits and DC
    // differences, up to 2046, eleven, which are the largest sizes the standard tables have codes
    // for.
    auto draw = [&] {
      const int value = static_cast<int>(random() % (2 * range)) - range;
      return static_cast<int16_t>(value >= 0 ? value + 1 : value);
    };
    for (int k = 0; k < density; ++k) block[random() % 64] = draw();
    // A block whose coefficient 63 is set has no end-of-block code, so the decoder must stop by
    // count. Index 62 gives the neighbouring case, a single zero left to end.
    if (random() % 4 == 0) block[kZigZagTransposed[63]] = draw();
    if (random() % 4 == 0) block[kZigZagTransposed[62]] = draw();
  }
  // The writer gets a start pointer and no end, so the buffer has to hold the largest possible
  // size for every block.
  std::vector<uint8_t> bytes(blocks.size() * kMaxBlockBytes);
  BitWriter writer;
  writer.next = bytes.data();
  int32_t predictor = 0;
  for (const auto& block : blocks) {
    EncodeBlock(writer, block.data(), NonZeroMask(block.data()), predictor, dc_encode, ac_encode);
  }
  writer.Flush();
  // Every target decodes into one block, cleared by ClearBlock between blocks, dequantising as it
  // stores; every fourth block is skipped, which must leave the predictor and the bits right.
  std::array<int16_t, 64> steps;
  // The largest product, 1023 * 32 = 32736, still fits the 16-bit coefficients, so the decoded
  // values can be compared exactly.
  for (int k = 0; k < 64; ++k) steps[k] = static_cast<int16_t>(1 + random() % 32);
  ForEachProcessor([&](kit::Processor processor) {
    BitReader reader;
    reader.next = bytes.data();
    // The end is where the flushed bytes stop, not the end of the buffer, so that Overrun below
    // can tell whether more bits were taken than were written.
    reader.end = writer.next;
    int32_t decoded_predictor = 0;
    alignas(32) int16_t decoded[64] = {};
    for (size_t i = 0; i < blocks.size(); ++i) {
      const auto& block = blocks[i];
      if (i % 4 == 3) {
        ASSERT_EQ(SkipBlock(reader, dc_decode, ac_decode, decoded_predictor), Status::kOk);
        // The predictor is the DC value before dequantisation, hence no factor from steps. The
        // next block's DC is coded as a difference from it, even when this block is skipped.
        ASSERT_EQ(decoded_predictor, block[0]);
        continue;
      }
      int last = 0;
      ASSERT_EQ(
          DecodeBlock(reader, dc_decode, ac_decode, steps.data(), decoded_predictor, decoded, last),
          Status::kOk);
      // `last` is one past the zig-zag index of the last non-zero coefficient, and 1 for a block
      // with only a DC value or none at all. A last non-zero at index 9 gives 10.
      int expected_last = 1;
      for (int k = 0; k < 64; ++k) {
        const int at = kZigZagTransposed[k];
        ASSERT_EQ(decoded[at], block[at] * steps[at])
            << static_cast<int>(processor) << " block " << i << " index " << k;
        if (block[at] != 0 && k > 0) expected_last = k + 1;
      }
      ASSERT_EQ(last, expected_last) << static_cast<int>(processor) << " block " << i;
      // All 64 positions are compared for each decoded block, so a coefficient that `last` failed
      // to cover would stay behind and fail a later block.
      ClearBlock(decoded, last);
    }
    EXPECT_FALSE(reader.Overrun());
  });
}

// Transposed blocks as an encoder meets them: the luminance of tissue, transformed and quantised
// at qualities from coarse to fine, then random blocks of every density with long zero runs, a
// last coefficient at 63, and values of every size up to that of the whole range.
std::vector<std::array<int16_t, 64>> CoderBlocks() {
  std::vector<std::array<int16_t, 64>> blocks;
  const Picture tissue = TissuePicture(64, 64, 3, 8);
  std::vector<int16_t> luma(64 * 64);
  for (int y = 0; y < 64; ++y) RgbToLumaRowScalar(tissue.At(0, y), 64, false, &luma[y * 64]);
  // The step is entry * scale / 4 + 1, so an entry of 16 becomes 5, 17 and 161. The added one
  // keeps a step from reaching zero in the integer division.
  for (int scale : {1, 4, 40}) {
    std::array<uint16_t, 64> values;
    for (int k = 0; k < 64; ++k)
      values[k] = static_cast<uint16_t>(kLuminanceQuantisation[k] * scale / 4 + 1);
    const ForwardQuantTable table = PrepareForwardQuant(values.data());
    for (int by = 0; by < 8; ++by) {
      for (int bx = 0; bx < 8; ++bx) {
        // The reference is good only until the next emplace_back, which may move the vector's
        // storage.
        std::array<int16_t, 64>& block = blocks.emplace_back();
        ForwardDctQuantise(&luma[by * 8 * 64 + bx * 8], 64, table, block.data());
      }
    }
  }
  std::mt19937 random(12);
  for (int n = 0; n < 3000; ++n) {
    std::array<int16_t, 64>& block = blocks.emplace_back();
    block.fill(0);
    const int density = static_cast<int>(random() % 65);
    const int range = n % 3 == 0 ? 1 : n % 3 == 1 ? 31 : 1023;
    // Unlike the draw of the round trip, these values include zero: range 1 gives -1, 0 or 1.
    // Later writes may also replace or clear earlier ones.
    for (int k = 0; k < density; ++k) {
      block[random() % 64] =
          static_cast<int16_t>(static_cast<int>(random() % (2 * range + 1)) - range);
    }
    if (n % 7 == 0) block[kZigZagTransposed[63]] = -1;
    if (n % 11 == 0) block[0] = static_cast<int16_t>(n % 2 == 0 ? 32767 : -32768);
    // Around the end of the coders' table of sizes, and the ends of the range, which it leaves to
    // the bit count.
    if (n % 13 == 0) {
      // 4095 and -4096 lie just inside the table, 4096 and -4097 just outside. As n is a multiple
      // of 13, n / 13 steps through the seven values; n = 26 puts 4096 at zig-zag index 27, and
      // the index stays in 1..50, clear of DC. The standard AC tables have no codes for such
      // sizes, so these blocks suit comparing coders, not a round trip.
      const int16_t edges[] = {4095, -4096, 4096, -4097, 32767, -32767, -32768};
      block[kZigZagTransposed[1 + n % 50]] = edges[n / 13 % std::size(edges)];
    }
  }
  return blocks;
}

// The coder of every instruction set writes the bytes of the plain coefficient-by-coefficient
// coder, through stuffed bytes and restart-style flushes alike.
TEST(BlockCoders, EveryTargetEqualsTheReferenceCoder) {
  std::array<HuffmanEncodeTable, 2> dc;
  std::array<HuffmanEncodeTable, 2> ac;
  // The first index picks luminance or chrominance, the second DC or AC, matching t and c below.
  const StandardHuffmanTable* standard[2][2] = {{&kLuminanceDc, &kLuminanceAc},
                                                {&kChrominanceDc, &kChrominanceAc}};
  for (int t = 0; t < 2; ++t) {
    for (int c = 0; c < 2; ++c) {
      const StandardHuffmanTable& table = *standard[t][c];
      ASSERT_EQ(BuildEncodeTable(table.counts,
                                 std::span<const uint8_t>(table.symbols, table.symbol_count),
                                 c == 0 ? dc[t] : ac[t]),
                Status::kOk);
    }
  }
  const auto blocks = CoderBlocks();
  auto code = [&](bool reference) {
    std::vector<uint8_t> bytes(blocks.size() * kMaxBlockBytes);
    BitWriter writer;
    writer.next = bytes.data();
    int32_t predictor = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const int16_t* block = blocks[i].data();
      // Every third block takes the chrominance tables, while one predictor runs through both
      // kinds, so the tables change in the middle of a byte.
      const int t = static_cast<int>(i % 3 == 2);
      if (reference) {
        EncodeBlockReference(writer, block, predictor, dc[t], ac[t]);
      } else {
        EncodeBlock(writer, block, NonZeroMask(block), predictor, dc[t], ac[t]);
      }
      // Blocks 0, 97, 194 and so on end a segment: the bits are padded to a whole byte and the
      // predictor starts again from zero, as at a restart, though no marker is written.
      if (i % 97 == 0) {
        writer.Flush();
        predictor = 0;
      }
    }
    writer.Flush();
    // Cutting the buffer to the written length makes the comparison cover the length too.
    bytes.resize(static_cast<size_t>(writer.next - bytes.data()));
    return bytes;
  };
  const std::vector<uint8_t> expected = code(true);
  // Without an 0xFF in the stream, equal bytes would say nothing about stuffing.
  EXPECT_NE(std::find(expected.begin(), expected.end(), 0xFF), expected.end());
  ForEachProcessor([&](kit::Processor processor) {
    ASSERT_EQ(code(false), expected) << static_cast<int>(processor);
  });
}

// The fused MCU coder of every instruction set writes the bytes, and leaves the predictors, of
// the scalar transform and the reference coder, block by block: a 4:2:0 layout over strips of
// tissue and of noise, with runs of MCUs that start anywhere in the row.
TEST(BlockCoders, EveryTargetsMcuCoderEqualsTransformAndReferenceCoder) {
  constexpr int kMcus = 11;
  // The strides are 200 and 128 samples where the MCUs cover only 176 and 88, so a coder that took
  // the covered width for the stride would read the wrong rows.
  constexpr ptrdiff_t kLumaStride = kMcus * 16 + 24;
  constexpr ptrdiff_t kChromaStride = kMcus * 8 + 40;
  std::array<HuffmanEncodeTable, 2> dc;
  std::array<HuffmanEncodeTable, 2> ac;
  const StandardHuffmanTable* standard[2][2] = {{&kLuminanceDc, &kLuminanceAc},
                                                {&kChrominanceDc, &kChrominanceAc}};
  for (int t = 0; t < 2; ++t) {
    for (int c = 0; c < 2; ++c) {
      const StandardHuffmanTable& table = *standard[t][c];
      ASSERT_EQ(BuildEncodeTable(table.counts,
                                 std::span<const uint8_t>(table.symbols, table.symbol_count),
                                 c == 0 ? dc[t] : ac[t]),
                Status::kOk);
    }
  }
  std::array<uint16_t, 64> fine;
  std::array<uint16_t, 64> coarse;
  for (int k = 0; k < 64; ++k) {
    fine[k] = static_cast<uint16_t>(1 + k % 3);
    coarse[k] = static_cast<uint16_t>(kChrominanceQuantisation[k]);
  }
  const std::array<ForwardQuantTable, 2> quant = {PrepareForwardQuant(fine.data()),
                                                  PrepareForwardQuant(coarse.data())};
  const Picture tissue = TissuePicture(static_cast<int>(kLumaStride), 16, 3, 5);
  std::mt19937 random(31);
  for (bool noise : {false, true}) {
    std::vector<int16_t> luma(16 * kLumaStride);
    std::vector<int16_t> cb(8 * kChromaStride);
    std::vector<int16_t> cr(8 * kChromaStride);
    for (int y = 0; y < 16; ++y) {
      for (ptrdiff_t x = 0; x < kLumaStride; ++x) {
        luma[y * kLumaStride + x] = static_cast<int16_t>(
            (noise ? static_cast<int>(random() % 256) : tissue.At(static_cast<int>(x), y)[1]) -
            128);
      }
    }
    for (size_t i = 0; i < cb.size(); ++i) {
      // Without noise, cb stays within -128..-120, nearly flat, so its blocks have few non-zero
      // coefficients; cr is noise in both rounds.
      cb[i] = static_cast<int16_t>(static_cast<int>(random() % (noise ? 256 : 9)) - 128);
      cr[i] = static_cast<int16_t>(static_cast<int>(random() % 256) - 128);
    }
    // The layout holds pointers into the planes and tables above, which must neither move nor be
    // resized while it is in use. Each entry describes the block in MCU 0; its step, 16 samples
    // for luma and 8 for chroma, leads to the same block of the next MCU.
    std::vector<McuBlock> layout;
    for (int v = 0; v < 2; ++v) {
      for (int h = 0; h < 2; ++h) {
        layout.push_back({luma.data() + v * 8 * kLumaStride + h * 8, kLumaStride, 16, &quant[0],
                          &dc[0], &ac[0], 0});
      }
    }
    layout.push_back({cb.data(), kChromaStride, 8, &quant[1], &dc[1], &ac[1], 1});
    // cr takes the fine quantisation table with the chrominance Huffman tables, so the coder has
    // to follow each block's own pointers and not assume fixed pairs.
    layout.push_back({cr.data(), kChromaStride, 8, &quant[0], &dc[1], &ac[1], 2});
    std::vector<uint8_t> expected(kMcus * layout.size() * kMaxBlockBytes);
    BitWriter writer;
    writer.next = expected.data();
    std::array<int32_t, 4> expected_predictors{};
    for (int mcu = 0; mcu < kMcus; ++mcu) {
      for (const McuBlock& block : layout) {
        int16_t coefficients[64];
        ForwardDctQuantiseScalar(block.samples + mcu * block.step, block.stride, *block.quant,
                                 coefficients);
        // The four luma blocks share predictor 0, while cb and cr have 1 and 2; the fourth entry
        // stays zero.
        EncodeBlockReference(writer, coefficients, expected_predictors[block.component], *block.dc,
                             *block.ac);
      }
    }
    writer.Flush();
    expected.resize(static_cast<size_t>(writer.next - expected.data()));
    ForEachProcessor([&](kit::Processor processor) {
      std::vector<uint8_t> actual(kMcus * layout.size() * kMaxBlockBytes);
      BitWriter fused;
      fused.next = actual.data();
      std::array<int32_t, 4> predictors{};
      // Each pair is a first MCU and a count. The runs join without gaps, 0, 1..5, 6..7 and 8..10,
      // covering all 11 MCUs, and with no Flush between them the pending bits and predictors must
      // carry over from call to call.
      const int runs[][2] = {{0, 1}, {1, 5}, {6, 2}, {8, 3}};
      for (const auto& run : runs) EncodeMcus(fused, layout, predictors, run[0], run[1]);
      fused.Flush();
      actual.resize(static_cast<size_t>(fused.next - actual.data()));
      ASSERT_EQ(actual, expected) << static_cast<int>(processor) << " noise " << noise;
      ASSERT_EQ(predictors, expected_predictors);
    });
  }
}

TEST(BitReader, FillBytesAndStuffedZerosAreNotMarkers) {
  // 0xFF 0x00 stands for one data byte 0xFF, then 0x12 follows. The next two 0xFF are fill before
  // the marker 0xFF 0xD0, so the data is exactly 16 bits.
  const uint8_t bytes[] = {0xFF, 0x00, 0x12, 0xFF, 0xFF, 0xFF, 0xD0};
  BitReader reader;
  reader.next = bytes;
  reader.end = bytes + sizeof(bytes);
  reader.Fill();
  EXPECT_EQ(reader.Take(16), 0xFF12u);
  EXPECT_EQ(reader.state.marker, 0xD0);
  EXPECT_FALSE(reader.Overrun());
  // Using up the last data bit is no overrun. Taking eight more past the marker still returns, and
  // only Overrun reports it, so callers have to ask.
  reader.Take(8);
  EXPECT_TRUE(reader.Overrun());
}

}  // namespace
