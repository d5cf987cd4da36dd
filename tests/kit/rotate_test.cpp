/*
 * Checks kit::Rotate on quarter turns that move whole pixels, on the outline with and without
 * smooth edges, across processors, and against a double-precision rotation computed here. Accepted
 * calls go through Rotated, which fills the destination with kUntouched first, because Rotate
 * leaves pixels outside the turned source as they were. Centred supplies shifts for tests that
 * need the picture in the middle; the others give their own. The exact comparison relies on the
 * slowly changing samples of Smooth, since noise would magnify small errors of position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/pixels.h"
#include "kit_image.h"
#include "support/processors.h"

namespace {

using kit::Interpolation;
using kit::PixelType;
using kit::Status;

// The fill of the destination before a rotation; a pixel that still has it counts as not written.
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
  // The angle is negated because this maps source to destination with y pointing down. The exact
  // test below goes the other way, from destination to source, and uses the angle as it is.
  const double t = -degrees * std::numbers::pi / 180;
  const double cx = (sw - 1) * 0.5, cy = (sh - 1) * 0.5;
  // The destination's centre less the turned centre of the source. For 90 degrees from 10 x 5 to 5
  // x 10 the shifts come to 0 and 9, which sends (x, y) to (y, 9 - x).
  const double x = (dw - 1) * 0.5 - (cx * std::cos(t) - cy * std::sin(t));
  const double y = (dh - 1) * 0.5 - (cx * std::sin(t) + cy * std::cos(t));
  // Rounds halves away from zero. Besides settling centres that are half a pixel apart, it removes
  // the tiny remainder of a cosine of 90 degrees, so quarter turns land on whole pixels.
  const auto round = [](double v) { return std::trunc(v + (v > 0 ? 0.5 : -0.5)); };
  return {degrees, round(x), round(y), interpolation, smooth};
}

TEST(Rotate, QuarterTurnsMovePixelsWhole) {
  for (PixelType type : kAllTypes) {
    const KitImage src = KitImage::Noise(type, 10, 5, 3);
    for (bool smooth : {false, true}) {
      // On whole pixels linear and cubic have nothing to blend, and smooth edges must not soften
      // the border, so all six combinations have to return the source samples unchanged.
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
    // The turned square reaches about 14 pixels from the centre, and this pixel is more than 19
    // away.
    EXPECT_EQ(dst.At(39, 20, 0), kUntouched);
    EXPECT_EQ(dst.At(20, 20, 0), 200);
    // Along the outline, smooth edges blend the source with what was there.
    int blended = 0;
    // Row 12 passes above the centre and crosses two slanted edges of the square, going in and out
    // again.
    for (int x = 0; x < 40; ++x) {
      const int v = dst.At(x, 12, 0);
      blended += v != kUntouched && v != 200;
    }
    // The source is flat, so without smooth edges the row may hold only 9 and 200. A single other
    // value fails that run, and the lack of one fails the smooth run.
    EXPECT_EQ(blended > 0, smooth);
  }
}

TEST(Rotate, EveryProcessorGivesTheScalarPixels) {
  // Source size, destination size, and the rotation apart from its interpolation.
  struct Case {
    int sw, sh, dw, dh;
    double degrees, x_shift, y_shift;
    bool smooth;
  };
  // Small pictures and long rows, turned either way, with and without smooth edges.
  const Case cases[] = {{23, 17, 29, 31, 33.3, 5, -7, true},
                        {97, 61, 120, 110, -71.2, 10.25, 95.5, false},
                        {97, 61, 120, 110, 200, 105.75, 80.125, true},
                        {64, 64, 90, 90, 17, 12.5, 3, false}};
  for (PixelType type : kAllTypes) {
    for (const Case& c : cases) {
      const KitImage src = KitImage::Noise(type, c.sw, c.sh, 6);
      for (Interpolation interpolation :
           {Interpolation::kNearest, Interpolation::kLinear, Interpolation::kCubic}) {
        const kit::Rotation rotation{c.degrees, c.x_shift, c.y_shift, interpolation, c.smooth};
        // The scalar run has to come first to fill this in.
        KitImage expected;
        ForEachProcessor([&](kit::Processor processor) {
          const KitImage dst = Rotated(src, c.dw, c.dh, rotation);
          if (processor == kit::Processor::kScalar) {
            expected = dst;
          } else {
            EXPECT_EQ(dst.bytes, expected.bytes) << static_cast<int>(processor);
          }
        });
      }
    }
  }
}

// Samples that change slowly enough that rounding a position to 1/256 of a pixel moves them by
// less than half a step.
KitImage Smooth(PixelType type, int width, int height) {
  KitImage image(type, width, height);
  // The samples stay clear of both ends, 28 to 228 in 8 bits and 32468 to 33068 in 16, so nothing
  // is clipped. The steepest 16-bit slope is about 300 / 7 = 43 levels a pixel, or 0.17 for 1/256
  // of a pixel.
  const double amplitude = image.Max() == 255 ? 100 : 300;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < image.Channels(); ++c) {
        // The channel shifts the phase, so channels that were swapped or mixed would show.
        const double v = std::sin(x / 9.0 + c) * std::cos(y / 7.0 - c);
        image.Set(x, y, c, static_cast<int>(std::lround((image.Max() + 1) / 2 + amplitude * v)));
      }
  return image;
}

// The cubic weight of a pixel at distance d. It is 1 at 0 and 0 at 1 and beyond 2, so a position
// on a pixel's centre gives that pixel alone.
double CatmullRom(double d) {
  d = std::abs(d);
  if (d < 1) return (1.5 * d - 2.5) * d * d + 1;
  if (d < 2) return ((-0.5 * d + 2.5) * d - 4) * d + 2;
  return 0;
}

// Exact arithmetic on the rotation as documented: the destination pixel's centre mapped back,
// edge pixels repeated.
double Reference(const KitImage& src, Interpolation interpolation, double x, double y, int c) {
  // Takes positions that are already whole, so the casts drop nothing.
  const auto at = [&](double px, double py) {
    const int ix = std::clamp(static_cast<int>(px), 0, src.width - 1);
    const int iy = std::clamp(static_cast<int>(py), 0, src.height - 1);
    return static_cast<double>(src.At(ix, iy, c));
  };
  // Halves go up: 2.5 takes pixel 3.
  if (interpolation == Interpolation::kNearest) return at(std::floor(x + 0.5), std::floor(y + 0.5));
  const double x0 = std::floor(x), y0 = std::floor(y);
  // Linear sums offsets 0 and 1, cubic -1 to 2.
  const int reach = interpolation == Interpolation::kLinear ? 1 : 2;
  double sum = 0;
  for (int j = 1 - reach; j <= reach; ++j)
    for (int i = 1 - reach; i <= reach; ++i) {
      // For linear at x = 3.25, pixel 3 has a distance of 0.25 and a weight of 0.75, and pixel 4
      // the reverse.
      const double dx = x - (x0 + i), dy = y - (y0 + j);
      const double w = interpolation == Interpolation::kLinear
                           ? (1 - std::abs(dx)) * (1 - std::abs(dy))
                           : CatmullRom(dx) * CatmullRom(dy);
      sum += w * at(x0 + i, y0 + j);
    }
  return std::clamp(sum, 0.0, static_cast<double>(src.Max()));
}

TEST(Rotate, StaysWithinOneLevelOfExactArithmetic) {
  constexpr double kMargin = 1e-6;  // Centres this near the outline may fall either way.
  // Pixel centres are whole numbers, so a source 71 wide covers -0.5 to 70.5. Positions that are
  // neither clear nor beyond are within kMargin of the outline and are not checked.
  const auto clear = [&](double v, int side) {
    return v > -0.5 + kMargin && v < side - 0.5 - kMargin;
  };
  const auto beyond = [&](double v, int side) {
    return v < -0.5 - kMargin || v > side - 0.5 + kMargin;
  };
  for (PixelType type : kAllTypes) {
    const KitImage src = Smooth(type, 71, 53);
    // One angle in each quadrant, so that sine and cosine take every pair of signs.
    for (double degrees : {17.0, -33.3, 123.4, 251.9}) {
      for (Interpolation interpolation :
           {Interpolation::kNearest, Interpolation::kLinear, Interpolation::kCubic}) {
        const kit::Rotation rotation{degrees, 40.3, 35.7, interpolation, false};
        const KitImage dst = Rotated(src, 90, 80, rotation);
        const double t = degrees * std::numbers::pi / 180;
        int worst = 0;
        for (int v = 0; v < dst.height; ++v)
          for (int u = 0; u < dst.width; ++u) {
            // Undoes the rotation: the shift comes off first, then the turn is reversed. The other
            // order would turn the shift as well.
            const double du = u - rotation.x_shift, dv = v - rotation.y_shift;
            const double x = std::cos(t) * du - std::sin(t) * dv;
            const double y = std::sin(t) * du + std::cos(t) * dv;
            for (int c = 0; c < src.Channels(); ++c) {
              // Both coordinates must be inside for a comparison, while one outside is enough to
              // demand an untouched pixel.
              if (clear(x, src.width) && clear(y, src.height)) {
                const double exact = Reference(src, interpolation, x, y, c);
                worst = std::max(worst,
                                 std::abs(dst.At(u, v, c) - static_cast<int>(std::lround(exact))));
              } else if (beyond(x, src.width) || beyond(y, src.height)) {
                ASSERT_EQ(dst.At(u, v, c), kUntouched) << u << "," << v;
              }
            }
          }
        EXPECT_LE(worst, 1) << static_cast<int>(type) << " " << degrees << " "
                            << static_cast<int>(interpolation);
      }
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
  // The data pointer and stride stay good, so only the size can be refused.
  empty.height = 0;
  EXPECT_EQ(kit::Rotate(PixelType::kColor8, src.Const(), empty, rotation), Status::kBadSize);
  // Eight pixels of kColor16 do not fit in the 31-byte stride of these kColor8 images.
  EXPECT_EQ(kit::Rotate(PixelType::kColor16, src.Const(), dst.View(), rotation),
            Status::kBadStride);
  rotation.degrees = std::nan("");
  EXPECT_EQ(kit::Rotate(PixelType::kColor8, src.Const(), dst.View(), rotation), Status::kBadFactor);
  // The angle is made good again before the next call, so that the interpolation is what gets
  // refused. Supersampling exists for Resize but not for Rotate.
  rotation.degrees = 10;
  rotation.interpolation = Interpolation::kSupersample;
  EXPECT_EQ(kit::Rotate(PixelType::kColor8, src.Const(), dst.View(), rotation),
            Status::kBadInterpolation);
}

}  // namespace
