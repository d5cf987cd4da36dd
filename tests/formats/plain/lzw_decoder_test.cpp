/*
 * Feeds hand-packed code sequences to qvxLzwTable and compares the decoded text, then checks the
 * undoing of row differences separately. Pack builds the bit stream from codes and widths, and
 * Decode runs it through a fresh table with a bounded output. Code 256 clears the table, 257 ends
 * the stream, and new strings are numbered from 258.
 */
#include "formats/plain/lzw_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exception.h"

namespace {

// Codes packed most significant bit first, each at the width the decoder expects for it.
std::vector<uint8_t> Pack(const std::vector<std::pair<uint32_t, int>>& codes) {
  std::vector<uint8_t> bytes;
  uint64_t bits = 0;
  int held = 0;
  for (const auto& [code, width] : codes) {
    // A code must fit its width, or it would overwrite bits of the one before. 256 then 65 at 9
    // bits give bytes 0x80 and 0x10, with two bits held over.
    bits = bits << width | code;
    held += width;
    while (held >= 8) {
      bytes.push_back(static_cast<uint8_t>(bits >> (held - 8)));
      held -= 8;
    }
  }
  // The last partial byte is filled up with zero bits on the right.
  if (held > 0) bytes.push_back(static_cast<uint8_t>(bits << (8 - held)));
  return bytes;
}

std::string Decode(const std::vector<uint8_t>& input, size_t limit) {
  std::vector<uint8_t> out(limit, '.');
  const size_t written = qvxLzwTable().Decode(input, out);
  return std::string(out.begin(), out.begin() + static_cast<long>(written));
}

TEST(LzwDecoder, DecodesStringsIncludingTheOneBeingDefined) {
  // A, B, AB, then 260: the code defined by this very step, ABA.
  const auto input = Pack({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {260, 9}, {257, 9}});
  EXPECT_EQ(Decode(input, 100), "ABABABA");
  EXPECT_EQ(Decode(input, 4), "ABAB") << "the output bounds the stream";
  // Four bytes are 32 bits: three whole codes (Clear, A, B) and 5 bits too few for a fourth.
  EXPECT_EQ(Decode(std::vector<uint8_t>(input.begin(), input.begin() + 4), 100), "AB")
      << "the end of the input ends the stream";
}

TEST(LzwDecoder, RefusesCodesBeyondTheTable) {
  // Right after Clear the next free entry is 258, so 259 refers to a string that cannot exist yet.
  const auto input = Pack({{256, 9}, {259, 9}, {257, 9}});
  try {
    Decode(input, 10);
    FAIL() << "code 259 after Clear decoded";
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), qvxErrorCode::kIndexRange);
  }
}

TEST(LzwDecoder, GrowsTheCodeWidthOneCodeEarly) {
  // 253 new strings fill the table to 511 entries; the code after them is 10 bits wide.
  std::vector<std::pair<uint32_t, int>> codes{{256, 9}};
  std::string expected;
  // The first letter after Clear defines no string, so 254 letters add 253 entries, 258 to 510. A
  // decoder still reading 9 bits would take the 10-bit 'z' (122) as 61.
  for (int i = 0; i < 254; ++i) {
    codes.push_back({static_cast<uint32_t>('a' + i % 26), 9});
    expected += static_cast<char>('a' + i % 26);
  }
  codes.push_back({'z', 10});
  codes.push_back({257, 10});
  expected += 'z';
  EXPECT_EQ(Decode(Pack(codes), 1000), expected);
}

TEST(LzwDecoder, UndoesHorizontalDifferencingPerRow) {
  std::vector<uint8_t> rows{10, 20, 30, 1, 1, 1, 1, 1, 1, 0, 250, 0, 0, 10, 0, 0, 10, 0, 0, 0};
  // Two rows of 9 bytes, 10 bytes apart, 3 samples per pixel. Sums wrap at 256 (250 + 10 gives 4),
  // the second row starts afresh at 250, and the padding byte stays 0.
  qvxUndoHorizontalDifferencing(rows.data(), 2, 9, 10, 3);
  EXPECT_EQ(rows, (std::vector<uint8_t>{10,  20, 30, 11, 21, 31, 12, 22, 32, 0,
                                        250, 0,  0,  4,  0,  0,  14, 0,  0,  0}));
}

}  // namespace
