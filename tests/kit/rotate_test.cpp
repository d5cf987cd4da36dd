#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/pixels.h"
#include "kit_image.h"
#include "support/processors.h"

namespace {

using kit::Interpolation;
using kit::PixelType;
using kit::Status;

constexpr int kUntouched = 9;

KitImage Rotated(const KitImage& src, int width, int height, const kit::Rotation& rotation) {
  KitImage dst = KitImage::Flat(src.type, width, height, kUntouched);
  EXPECT_EQ(kit::Rotate(src.type, src.Const(), dst.View(), rotation), Status::kOk);
  EXPECT_TRUE(dst.PaddingIntact());
  return dst;
}

// The shifts that put the source's centre on the destination's, on whole pixels.
kit::Rotation Centred(double degrees, int sw, int sh, int dw, int dh, Interpolation interpolation,
                      bool smooth) {
  const double t = -degrees * std::numbers::pi / 180;
  const double cx = (sw - 1) * 0.5, cy = (sh - 1) * 0.5;
  const double x = (dw - 1) * 0.5 - (cx * std::cos(t) - cy * std::sin(t));
  const double y = (dh - 1) * 0.5 - (cx * std::sin(t) + cy * std::cos(t));
  const auto round = [](double v) { return std::trunc(v + (v > 0 ? 0.5 : -0.5)); };
  return {degrees, round(x), round(y), interpolation, smooth};
}

TEST(Rotate, QuarterTurnsMovePixelsWhole) {
  for (PixelType type : kAllTypes) {
    const KitImage src = KitImage::Noise(type, 10, 5, 3);
    for (bool smooth : {false, true}) {
      for (Interpolation interpolation :
           {Interpolation::kNearest, Interpolation::kLinear, Interpolation::kCubic}) {
        // (x, y) lands on (y, 9 - x), on (9 - x, 4 - y), and on (x, y) for a whole turn.
        const KitImage quarter =
            Rotated(src, 5, 10, Centred(90, 10, 5, 5, 10, interpolation, smooth));
        const KitImage half =
            Rotated(src, 10, 5, Centred(180, 10, 5, 10, 5, interpolation, smooth));
        const KitImage whole =
            Rotated(src, 10, 5, Centred(-360, 10, 5, 10, 5, interpolation, smooth));
        for (int y = 0; y < 5; ++y)
          for (int x = 0; x < 10; ++x)
            for (int c = 0; c < src.Channels(); ++c) {
              ASSERT_EQ(quarter.At(y, 9 - x, c), src.At(x, y, c));
              ASSERT_EQ(half.At(9 - x, 4 - y, c), src.At(x, y, c));
              ASSERT_EQ(whole.At(x, y, c), src.At(x, y, c));
            }
      }
    }
  }
}

TEST(Rotate, PixelsOutsideTheSourceKeepTheirValue) {
  const KitImage src = KitImage::Flat(PixelType::kMono8, 20, 20, 200);
  for (bool smooth : {false, true}) {
    const KitImage dst =
        Rotated(src, 40, 40, Centred(45, 20, 20, 40, 40, Interpolation::kLinear, smooth));
    EXPECT_EQ(dst.At(0, 0, 0), kUntouched);
    EXPECT_EQ(dst.At(39, 20, 0), kUntouched);
    EXPECT_EQ(dst.At(20, 20, 0), 200);
    // Along the outline, smooth edges blend the source with what was there.
    int blended = 0;
    for (int x = 0; x < 40; ++x) {
      const int v = dst.At(x, 12, 0);
      blended += v != kUntouched && v != 200;
    }
    EXPECT_EQ(blended > 0, smooth);
  }
}

TEST(Rotate, EveryProcessorGivesTheScalarPixels) {
  for (PixelType type : kAllTypes) {
    const KitImage src = KitImage::Noise(type, 23, 17, 6);
    for (Interpolation interpolation :
         {Interpolation::kNearest, Interpolation::kLinear, Interpolation::kCubic}) {
      KitImage expected;
      ForEachProcessor([&](kit::Processor processor) {
        const KitImage dst =
            Rotated(src, 29, 31, Centred(33.3, 23, 17, 29, 31, interpolation, true));
        if (processor == kit::Processor::kScalar) {
          expected = dst;
        } else {
          EXPECT_EQ(dst.bytes, expected.bytes);
        }
      });
    }
  }
}

TEST(Rotate, RefusesBadArguments) {
  const KitImage src = KitImage::Noise(PixelType::kColor8, 8, 8);
  KitImage dst(PixelType::kColor8, 8, 8);
  kit::Rotation rotation;
  EXPECT_EQ(kit::Rotate(static_cast<PixelType>(5), src.Const(), dst.View(), rotation),
            Status::kBadPixelType);
  EXPECT_EQ(kit::Rotate(PixelType::kColor8, {}, dst.View(), rotation), Status::kNullPointer);
  kit::View empty = dst.View();
  empty.height = 0;
  EXPECT_EQ(kit::Rotate(PixelType::kColor8, src.Const(), empty, rotation), Status::kBadSize);
  EXPECT_EQ(kit::Rotate(PixelType::kColor16, src.Const(), dst.View(), rotation),
            Status::kBadStride);
  rotation.degrees = std::nan("");
  EXPECT_EQ(kit::Rotate(PixelType::kColor8, src.Const(), dst.View(), rotation), Status::kBadFactor);
  rotation.degrees = 10;
  rotation.interpolation = Interpolation::kSupersample;
  EXPECT_EQ(kit::Rotate(PixelType::kColor8, src.Const(), dst.View(), rotation),
            Status::kBadInterpolation);
}

}  // namespace
