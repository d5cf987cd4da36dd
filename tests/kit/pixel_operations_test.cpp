/*
 * Checks Sharpen, Mirror and Copy on noise and flat pictures of the four kit types, then the
 * statuses they return for bad arguments. Pictures are KitImage objects, so besides the samples
 * the tests look at the padding after each row. ForEachProcessor runs a body once per processor,
 * and the Sharpen comparison needs the scalar run to come first because it supplies the expected
 * bytes. The expected values of the formula and mirror tests are worked out here from the source
 * samples.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/pixels.h"
#include "kit_image.h"
#include "support/processors.h"

namespace {

using kit::PixelType;
using kit::Status;

// The fill of 77 lets a caller tell samples that Sharpen wrote from those it left alone.
KitImage Sharpened(const KitImage& src) {
  KitImage dst = KitImage::Flat(src.type, src.width, src.height, 77);
  EXPECT_EQ(kit::Sharpen(src.type, src.Const(), dst.View()), Status::kOk);
  EXPECT_TRUE(dst.PaddingIntact());
  return dst;
}

TEST(Sharpen, EveryProcessorGivesTheScalarPixels) {
  for (PixelType type : kAllTypes) {
    // A 3 x 3 picture has a single inner pixel, and 130 x 4 has two inner rows of 128.
    for (auto [width, height] : {std::pair{3, 3}, {4, 5}, {67, 9}, {130, 4}}) {
      const KitImage src = KitImage::Noise(type, width, height, 11);
      KitImage expected;
      ForEachProcessor([&](kit::Processor processor) {
        const KitImage dst = Sharpened(src);
        if (processor == kit::Processor::kScalar) {
          expected = dst;
        } else {
          // The whole buffers are compared, padding included, which works because equal widths
          // give equal strides.
          EXPECT_EQ(dst.bytes, expected.bytes) << static_cast<int>(processor);
        }
      });
    }
  }
}

// Twice the pixel less the mean of its neighbours, rounded half up, samples read as unsigned.
TEST(Sharpen, FollowsTheFormulaAndLeavesTheFrame) {
  for (PixelType type : kAllTypes) {
    const KitImage src = KitImage::Noise(type, 19, 7, 2);
    const KitImage dst = Sharpened(src);
    for (int y = 0; y < src.height; ++y) {
      for (int x = 0; x < src.width; ++x) {
        for (int c = 0; c < src.Channels(); ++c) {
          if (x == 0 || y == 0 || x == src.width - 1 || y == src.height - 1) {
            ASSERT_EQ(dst.At(x, y, c), 77) << "the frame is the caller's";
            continue;
          }
          // Starting at minus the centre cancels it when the 3 x 3 loop adds it, which leaves the
          // sum of the eight neighbours.
          int around = -src.At(x, y, c);
          for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) around += src.At(x + i, y + j, c);
          // A centre of 100 with neighbours summing to 724 gives 200 - 90.5 = 109.5, which rounds
          // to 110. Eighths are exact in a double, so a tie is a true tie.
          const double exact = 2.0 * src.At(x, y, c) - around / 8.0;
          const int expected = std::clamp(static_cast<int>(std::floor(exact + 0.5)), 0, src.Max());
          ASSERT_EQ(dst.At(x, y, c), expected) << x << ", " << y;
        }
      }
    }
  }
}

TEST(Sharpen, FlatStaysFlatAtTheTopOfTheRange) {
  for (PixelType type : kAllTypes) {
    const int max = KitImage(type, 1, 1).Max();
    // On a flat picture twice the value less the mean is the value itself. max / 2 + 1 is 128 or
    // 32768, the first value with the top bit set, which a signed read would take as negative.
    for (int value : {0, max / 2 + 1, max}) {
      const KitImage src = KitImage::Flat(type, 40, 6, value);
      const KitImage dst = Sharpened(src);
      EXPECT_EQ(dst.At(20, 3, 0), value);
      EXPECT_EQ(dst.At(1, 1, src.Channels() - 1), value);
    }
  }
}

TEST(Mirror, ReversesTheRowsInPlace) {
  for (PixelType type : kAllTypes) {
    // At an odd height the middle row stays where it is: row 3 of 7.
    for (int height : {1, 2, 7, 8}) {
      const KitImage original = KitImage::Noise(type, 37, height, 4);
      ForEachProcessor([&](kit::Processor) {
        // Mirror works in place, so each processor needs a fresh copy. A failed ASSERT leaves only
        // this lambda, and the other processors still run.
        KitImage image = original;
        ASSERT_EQ(kit::Mirror(type, image.View()), Status::kOk);
        EXPECT_TRUE(image.PaddingIntact());
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < 37; ++x)
            for (int c = 0; c < image.Channels(); ++c)
              ASSERT_EQ(image.At(x, y, c), original.At(x, height - 1 - y, c));
      });
    }
  }
}

TEST(Copy, CopiesEveryPixelAndNothingElse) {
  for (PixelType type : kAllTypes) {
    for (int width : {1, 5, 33, 300}) {
      const KitImage src = KitImage::Noise(type, width, 3, 8);
      ForEachProcessor([&](kit::Processor) {
        // The new image holds 0xA5 throughout, so a pixel that is not copied differs from the
        // noise unless the noise has that value too.
        KitImage dst(type, width, 3);
        ASSERT_EQ(kit::Copy(type, src.Const(), dst.View()), Status::kOk);
        EXPECT_EQ(dst.MaxDifference(src), 0);
        EXPECT_TRUE(dst.PaddingIntact());
      });
    }
  }
}

TEST(PixelOperations, RefuseBadArguments) {
  KitImage src = KitImage::Noise(PixelType::kColor8, 10, 10);
  KitImage dst(PixelType::kColor8, 10, 10);
  KitImage other(PixelType::kColor8, 10, 9);
  kit::ConstView no_data = src.Const();
  no_data.data = nullptr;
  kit::View short_rows = dst.View();
  // One byte less than the 30 that ten kColor8 pixels need.
  short_rows.stride = 29;
  const auto bad = static_cast<PixelType>(7);
  EXPECT_EQ(kit::Copy(bad, src.Const(), dst.View()), Status::kBadPixelType);
  EXPECT_EQ(kit::Copy(PixelType::kColor8, no_data, dst.View()), Status::kNullPointer);
  EXPECT_EQ(kit::Copy(PixelType::kColor8, src.Const(), other.View()), Status::kBadSize);
  EXPECT_EQ(kit::Copy(PixelType::kColor8, src.Const(), short_rows), Status::kBadStride);
  // The views are the good ones from above; read as kColor16, ten pixels no longer fit in a stride
  // of 37.
  EXPECT_EQ(kit::Copy(PixelType::kColor16, src.Const(), dst.View()), Status::kBadStride);
  EXPECT_EQ(kit::Mirror(bad, dst.View()), Status::kBadPixelType);
  EXPECT_EQ(kit::Mirror(PixelType::kColor8, short_rows), Status::kBadStride);
  // An empty view is wrong in its size and stride as well, so this also fixes that the null
  // pointer is reported first.
  EXPECT_EQ(kit::Mirror(PixelType::kColor8, {}), Status::kNullPointer);
  EXPECT_EQ(kit::Sharpen(PixelType::kColor8, src.Const(), other.View()), Status::kBadSize);
  KitImage thin(PixelType::kMono8, 2, 10);
  KitImage thin_out(PixelType::kMono8, 2, 10);
  // Two columns leave no pixel with neighbours on both sides.
  EXPECT_EQ(kit::Sharpen(PixelType::kMono8, thin.Const(), thin_out.View()), Status::kBadSize);
}

}  // namespace
