/*
 * Runs qvxByteCursor over a fixed array of 12 bytes and checks values, positions and bounds. Reads
 * advance the position and follow the cursor's byte order unless the method names one. A read past
 * the end throws code 6 by default, or whatever the handler passed to the constructor throws.
 */
#include "foundation/byte_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "foundation/error_matchers.h"

namespace {

// The rising values make a swapped byte order visible, and 0xFF and 0xFE are negative when read as
// signed.
constexpr std::array<uint8_t, 12> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                            0x07, 0x08, 0xFF, 0xFE, 'h',  'i'};

TEST(ByteCursorTest, ReadsBothByteOrders) {
  qvxByteCursor little(kBytes);
  EXPECT_EQ(little.ReadU16(), 0x0201);
  EXPECT_EQ(little.ReadU16BE(), 0x0304);
  little.Seek(0);
  EXPECT_EQ(little.ReadU64(), 0x0807060504030201u);
  // After eight bytes the next two are FF FE, which in little-endian order is 0xFEFF, or -257 as a
  // signed value.
  EXPECT_EQ(little.ReadI16(), -257);
  EXPECT_EQ(little.ReadText(2), "hi");
  EXPECT_TRUE(little.AtEnd());

  qvxByteCursor big(kBytes, qvxByteOrder::kBig);
  EXPECT_EQ(big.ReadU32(), 0x01020304u);
  EXPECT_EQ(big.ReadU32LE(), 0x08070605u);
  EXPECT_EQ(big.ReadU8(), 0xFF);
  EXPECT_EQ(big.ReadI8(), -2);
  EXPECT_EQ(big.Remaining(), 2u);
}

TEST(ByteCursorTest, RefusesEveryReadPastTheEnd) {
  qvxByteCursor cursor(kBytes);
  cursor.Skip(10);
  EXPECT_QVX_ERROR(cursor.ReadU32(), 6);
  EXPECT_EQ(cursor.Position(), 10u);  // a failed read does not move
  EXPECT_QVX_ERROR(cursor.Skip(3), 6);
  // Added to position 10, the largest size_t wraps round to 9 and would look in range, so the
  // check can't rest on the plain sum. SubAt below does the same: 4 plus the maximum less 2 wraps
  // to 1.
  EXPECT_QVX_ERROR(cursor.Skip(std::numeric_limits<size_t>::max()), 6);
  EXPECT_QVX_ERROR(cursor.Seek(13), 6);
  // Position 12 is the end and may be sought, though nothing can be read there.
  cursor.Seek(12);
  EXPECT_QVX_ERROR(cursor.PeekU8(), 6);
  EXPECT_QVX_ERROR(cursor.SubAt(4, std::numeric_limits<size_t>::max() - 2), 6);
  EXPECT_QVX_ERROR(cursor.SubAt(13, 0), 6);
  qvxByteCursor empty({});
  EXPECT_QVX_ERROR(empty.ReadU8(), 6);
}

TEST(ByteCursorTest, SubCursorsAreBoundedToTheirWindow) {
  qvxByteCursor cursor(kBytes, qvxByteOrder::kBig);
  // Sub moves the parent past the window, while SubAt takes an absolute position and leaves the
  // parent alone. That is why ReadInto below continues at byte 4 and ends on 0x07, with five bytes
  // left.
  qvxByteCursor sub = cursor.Sub(4);
  EXPECT_EQ(cursor.Position(), 4u);
  EXPECT_EQ(sub.ReadU16(), 0x0102);  // shares the byte order
  EXPECT_QVX_ERROR(sub.ReadU32(), 6);
  qvxByteCursor at = cursor.SubAt(8, 2);
  EXPECT_EQ(at.ReadU16(), 0xFFFE);
  std::array<uint8_t, 3> out{};
  cursor.ReadInto(out);
  EXPECT_EQ(out[2], 0x07);
  EXPECT_EQ(cursor.Rest().size(), 5u);
}

[[noreturn]] void ThrowInvalid(const std::string& info) { throw qvxException(1037, info); }

TEST(ByteCursorTest, CallersChooseTheirException) {
  qvxByteCursor cursor(kBytes, qvxByteOrder::kLittle, ThrowInvalid);
  EXPECT_QVX_ERROR(cursor.ReadBytes(13), 1037);
  cursor.Skip(8);
  EXPECT_FLOAT_EQ(qvxByteCursor(std::array<uint8_t, 4>{0, 0, 0x80, 0x3F}).ReadF32(), 1.0f);
}

}  // namespace
