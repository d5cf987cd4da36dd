/*
 * Pins down the arithmetic of pixel formats: bytes per channel, pixel and row, and whether a
 * format lies in a range. The brace lists give bits per channel, channels, packing, row alignment
 * and channel order, in that order. Tables of cases drive the first two tests, and the third
 * probes one range by changing a field at a time.
 */
#include "image/pixel_format.h"

#include <gtest/gtest.h>

#include "image/image_fixtures.h"

namespace {

struct ByteCase {
  qvxPixelFormat format;
  int32_t per_channel;  // -1: fails with 1035
  int32_t per_pixel;    // -1: fails with 1034
  float fractional;
};

TEST(PixelFormatTest, ByteCountsFollowPacking) {
  // Packing 2 rounds a channel up to whole bytes, so 12 bits take 2. Packing 1 keeps the bits
  // adjacent, so 12 bits are 1.5 bytes and fail, while two 4-bit channels fill one byte per pixel
  // although a single channel has no whole size.
  const ByteCase cases[] = {
      {{}, 0, 0, 0.0f},
      {{12, 1, 2, 0, 3}, 2, 2, 2.0f},
      {{12, 1, 1, 0, 3}, -1, -1, 1.5f},
      {{4, 2, 1, 0, 4}, -1, 1, 1.0f},
      {{8, 3, 3, 4, 1}, 0, 0, 0.0f},
      {kDefaultPixelFormat, 1, 3, 3.0f},
      {{16, 3, 2, 0, 1}, 2, 6, 6.0f},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.format.bits_per_channel);
    if (c.per_channel < 0) {
      EXPECT_EQ(Failure([&] { c.format.GetBytesPerChannel(); }),
                (std::pair<uint32_t, std::string>{1035, ""}));
    } else {
      EXPECT_EQ(c.format.GetBytesPerChannel(), c.per_channel);
    }
    if (c.per_pixel < 0) {
      EXPECT_EQ(Failure([&] { c.format.GetBytesPerPixel(); }).first, 1034u);
    } else {
      EXPECT_EQ(c.format.GetBytesPerPixel(), c.per_pixel);
    }
    EXPECT_EQ(c.format.GetFractionalBytesPerPixel(), c.fractional);
  }
}

TEST(PixelFormatTest, RowLengthsAreExactWholeBytesPaddedToTheAlignment) {
  struct RowCase {
    qvxPixelFormat format;
    int64_t width, bytes_per_line, pad;
  };
  // Ten default pixels are 30 bytes, padded by 2 to reach a multiple of 4. An alignment of 0 adds
  // no padding.
  const RowCase cases[] = {
      {kDefaultPixelFormat, 10, 32, 2},
      {kDefaultPixelFormat, 101, 304, 1},
      {{1, 1, 1, 4, 3}, 10, 4, 3},  // 1.25 bytes of pixels; the pad counts from the whole byte
      {{16, 3, 2, 0, 1}, 5, 30, 0},
      {{8, 3, 3, 4, 1}, 10, 0, 0},
      // Single precision would make this row 2 bytes short.
      {kDefaultPixelFormat, 16777217, 50331652, 1},
      {{8, 3, 2, 0, 2}, 700000000, 2100000000, 0},
  };
  for (const RowCase& c : cases) {
    EXPECT_EQ(c.format.GetBytesPerLine(c.width), c.bytes_per_line) << c.width;
    EXPECT_EQ(c.format.GetPadBytes(c.width), c.pad) << c.width;
  }
}

TEST(PixelFormatTest, FormatsFitRangesByBoundsAndExactPackingAndOrder) {
  const qvxPixelFormatRange grey{{1, 1, 2, 0, 3}, {16, 1, 2, 8, 3}};
  EXPECT_TRUE(grey.Fits({8, 1, 2, 4, 3}));
  EXPECT_TRUE(grey.Fits({16, 1, 2, 8, 3}));
  EXPECT_FALSE(grey.Fits({8, 1, 2, 16, 3}));  // alignment above the bound
  EXPECT_FALSE(grey.Fits({8, 1, 1, 4, 3}));   // packing
  EXPECT_FALSE(grey.Fits({8, 1, 2, 4, 2}));   // order
  EXPECT_FALSE(grey.Fits({8, 3, 2, 4, 3}));   // channels
  // The preferred format takes the upper bit depth and an alignment of 4, moved to the nearest
  // bound when the range excludes 4.
  EXPECT_EQ(grey.Preferred(), (qvxPixelFormat{16, 1, 2, 4, 3}));
  EXPECT_EQ((qvxPixelFormatRange{{8, 3, 2, 0, 2}, {8, 3, 2, 2, 2}}.Preferred().row_alignment), 2u);
  EXPECT_EQ((qvxPixelFormatRange{{8, 3, 2, 8, 2}, {8, 3, 2, kAnyRowAlignment, 2}}
                 .Preferred()
                 .row_alignment),
            8u);
}

}  // namespace
