#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "kit/jpeg/block_decoder.h"
#include "kit/jpeg/block_encoder.h"
#include "kit/jpeg/huffman_table.h"
#include "kit/jpeg/tables.h"
#include "support/processors.h"

namespace {

using namespace kit::jpeg;

TEST(HuffmanTable, RefusesCountsThatNoCodeHas) {
  HuffmanDecodeTable table;
  std::array<uint8_t, 16> counts{};
  counts[0] = 3;  // Three codes of one bit.
  const uint8_t symbols[3] = {1, 2, 3};
  EXPECT_EQ(BuildDecodeTable(counts, symbols, false, table), Status::kBadTable);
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
  std::swap(swapped[0], swapped[1]);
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
    const int density = static_cast<int>(random() % 64);
    const int range = std::array{1, 3, 15, 1023}[random() % 4];
    auto draw = [&] {
      const int value = static_cast<int>(random() % (2 * range)) - range;
      return static_cast<int16_t>(value >= 0 ? value + 1 : value);
    };
    for (int k = 0; k < density; ++k) block[random() % 64] = draw();
    if (random() % 4 == 0) block[kZigZagTransposed[63]] = draw();
    if (random() % 4 == 0) block[kZigZagTransposed[62]] = draw();
  }
  std::vector<uint8_t> bytes(blocks.size() * kMaxBlockBytes);
  BitWriter writer;
  writer.next = bytes.data();
  int32_t predictor = 0;
  for (const auto& block : blocks) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(block[i] != 0) << i;
    EncodeBlock(writer, block.data(), mask, predictor, dc_encode, ac_encode);
  }
  writer.Flush();
  // Every target decodes into one block, cleared by ClearBlock between blocks, dequantising as it
  // stores; every fourth block is skipped, which must leave the predictor and the bits right.
  std::array<int16_t, 64> steps;
  for (int k = 0; k < 64; ++k) steps[k] = static_cast<int16_t>(1 + random() % 32);
  ForEachProcessor([&](kit::Processor processor) {
    BitReader reader;
    reader.next = bytes.data();
    reader.end = writer.next;
    int32_t decoded_predictor = 0;
    alignas(32) int16_t decoded[64] = {};
    for (size_t i = 0; i < blocks.size(); ++i) {
      const auto& block = blocks[i];
      if (i % 4 == 3) {
        ASSERT_EQ(SkipBlock(reader, dc_decode, ac_decode, decoded_predictor), Status::kOk);
        ASSERT_EQ(decoded_predictor, block[0]);
        continue;
      }
      int last = 0;
      ASSERT_EQ(
          DecodeBlock(reader, dc_decode, ac_decode, steps.data(), decoded_predictor, decoded, last),
          Status::kOk);
      int expected_last = 1;
      for (int k = 0; k < 64; ++k) {
        const int at = kZigZagTransposed[k];
        ASSERT_EQ(decoded[at], block[at] * steps[at])
            << static_cast<int>(processor) << " block " << i << " index " << k;
        if (block[at] != 0 && k > 0) expected_last = k + 1;
      }
      ASSERT_EQ(last, expected_last) << static_cast<int>(processor) << " block " << i;
      ClearBlock(decoded, last);
    }
    EXPECT_FALSE(reader.Overrun());
  });
}

TEST(BitReader, FillBytesAndStuffedZerosAreNotMarkers) {
  const uint8_t bytes[] = {0xFF, 0x00, 0x12, 0xFF, 0xFF, 0xFF, 0xD0};
  BitReader reader;
  reader.next = bytes;
  reader.end = bytes + sizeof(bytes);
  reader.Fill();
  EXPECT_EQ(reader.Take(16), 0xFF12u);
  EXPECT_EQ(reader.state.marker, 0xD0);
  EXPECT_FALSE(reader.Overrun());
  reader.Take(8);
  EXPECT_TRUE(reader.Overrun());
}

}  // namespace
