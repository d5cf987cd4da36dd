#include <gtest/gtest.h>

#include <random>

#include "kit/jpeg/block_decoder.h"
#include "kit/jpeg/block_encoder.h"
#include "kit/jpeg/huffman_table.h"
#include "kit/jpeg/tables.h"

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
  std::vector<std::array<int16_t, 64>> blocks(500);
  for (auto& block : blocks) {
    block.fill(0);
    const int density = static_cast<int>(random() % 64);
    for (int k = 0; k < density; ++k) {
      block[random() % 64] = static_cast<int16_t>(static_cast<int>(random() % 2047) - 1023);
    }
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
  BitReader reader;
  reader.next = bytes.data();
  reader.end = writer.next;
  std::array<int16_t, 64> ones;
  ones.fill(1);
  predictor = 0;
  for (const auto& block : blocks) {
    int16_t decoded[64] = {};
    int last = 0;
    ASSERT_EQ(DecodeBlock(reader, dc_decode, ac_decode, ones.data(), predictor, decoded, last),
              Status::kOk);
    ASSERT_TRUE(std::equal(block.begin(), block.end(), decoded));
  }
  EXPECT_FALSE(reader.Overrun());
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
