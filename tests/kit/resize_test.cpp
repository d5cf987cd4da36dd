/*
 * Checks kit::Resize in three ways: each processor against the scalar result, results against
 * values computed here or by the test pictures, and properties such as flat pictures staying flat.
 * Accepted calls go through Resized, which asks ResizeBufferSize for the size of the working
 * memory and then hands Resize exactly that much. Supersampling is refused when either side grows,
 * so tests that pair it with kCases skip those cases. Refused calls go to the kit directly, since
 * Resized expects kOk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/pixels.h"
#include "kit_image.h"
#include "support/picture.h"
#include "support/processors.h"

namespace {

using kit::Interpolation;
using kit::PixelType;
using kit::Status;

constexpr Interpolation kAllInterpolations[] = {Interpolation::kNearest, Interpolation::kLinear,
                                                Interpolation::kCubic, Interpolation::kSupersample,
                                                Interpolation::kLanczos};

// Resizes the window of src to width x height and checks the status and the padding on the way.
// The checks are EXPECT because a function that returns a value cannot hold gtest's ASSERT.
KitImage Resized(const KitImage& src, kit::Window window, int width, int height,
                 Interpolation interpolation) {
  // The memory is one byte longer than size and the kernels get it from the second byte on, so
  // they have size bytes and no spare. It is filled with 0xCC so that it does not start out as
  // zeros.
  size_t size = 0;
  EXPECT_EQ(kit::ResizeBufferSize(src.type, window, width, height, interpolation, size),
            Status::kOk);
  // An odd start shows that the kernels need no alignment of the working memory.
  std::vector<uint8_t> work(size + 1, 0xCC);
  // Samples start as 0xA5 here, unlike a flat fill chosen by the test.
  KitImage dst(src.type, width, height);
  EXPECT_EQ(kit::Resize(src.type, src.Const(), window, dst.View(), interpolation,
                        std::span(work).subspan(1)),
            Status::kOk);
  EXPECT_TRUE(dst.PaddingIntact());
  return dst;
}

// The window is the whole source.
KitImage Resized(const KitImage& src, int width, int height, Interpolation interpolation) {
  return Resized(src, {0, 0, src.width, src.height}, width, height, interpolation);
}

// The window is in source pixels; width and height are those of the destination.
struct Case {
  kit::Window window;
  int width;
  int height;
};

// Shrinking, growing, both at once, odd sizes, windows away from the edges and single pixels.
constexpr Case kCases[] = {
    {{0, 0, 61, 47}, 23, 17}, {{0, 0, 61, 47}, 97, 101}, {{5, 3, 40, 30}, 79, 13},
    {{7, 9, 33, 21}, 33, 50}, {{0, 0, 61, 47}, 1, 1},    {{30, 20, 1, 1}, 9, 5},
    {{1, 2, 59, 44}, 58, 44}, {{0, 0, 61, 47}, 6, 47},   {{2, 2, 57, 43}, 19, 43},
};

TEST(Resize, EveryProcessorGivesTheScalarPixels) {
  for (PixelType type : kAllTypes) {
    const KitImage src = KitImage::Noise(type, 61, 47, 7);
    for (Interpolation interpolation : kAllInterpolations) {
      for (const Case& c : kCases) {
        // One growing side is enough to rule a case out: 40 x 30 to 79 x 13 shrinks in height but
        // is skipped for its width. Five of the nine cases remain.
        if (interpolation == Interpolation::kSupersample &&
            (c.width > c.window.width || c.height > c.window.height)) {
          continue;
        }
        // Filled by the scalar run, which therefore has to come before the others; compared with
        // an empty image, they would all fail.
        KitImage expected;
        ForEachProcessor([&](kit::Processor processor) {
          const KitImage dst = Resized(src, c.window, c.width, c.height, interpolation);
          if (processor == kit::Processor::kScalar) {
            expected = dst;
          } else {
            EXPECT_EQ(dst.bytes, expected.bytes)
                << "processor " << static_cast<int>(processor) << ", type "
                << static_cast<int>(type) << ", interpolation " << static_cast<int>(interpolation)
                << ", to " << c.width << " x " << c.height;
          }
        });
      }
    }
  }
}

TEST(Resize, EqualSizesReproduceTheWindow) {
  for (PixelType type : kAllTypes) {
    const KitImage src = KitImage::Noise(type, 40, 30);
    // Built by plain copying from the window's corner at (5, 8). At equal sizes each destination
    // centre falls on a source centre, so neighbours must get no weight in any interpolation, and
    // the result has to be exact.
    KitImage expected(type, 27, 19);
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 27; ++x)
        for (int c = 0; c < src.Channels(); ++c) expected.Set(x, y, c, src.At(x + 5, y + 8, c));
    for (Interpolation interpolation : kAllInterpolations) {
      EXPECT_EQ(Resized(src, {5, 8, 27, 19}, 27, 19, interpolation).MaxDifference(expected), 0);
    }
  }
}

// With one side kept, each column (or row) is resampled on its own, as a window one pixel across.
TEST(Resize, AKeptSideResamplesOnlyTheOther) {
  // One type with three 8-bit channels and one with a single 16-bit channel.
  for (PixelType type : {PixelType::kColor8, PixelType::kMono16}) {
    const KitImage src = KitImage::Noise(type, 13, 11, 9);
    for (Interpolation interpolation : kAllInterpolations) {
      // Here the width is kept and 11 rows become 6; in the next picture the height is kept and 13
      // columns become 5. Both sides only shrink or stay, so supersampling can take part.
      const KitImage rows = Resized(src, 13, 6, interpolation);
      const KitImage columns = Resized(src, 5, 11, interpolation);
      for (int x = 0; x < 13; ++x) {
        // A window one pixel wide that stays one pixel wide has no neighbours to mix in. If the
        // resizing of the whole picture let columns affect each other, its samples would differ
        // from these.
        const KitImage column = Resized(src, {x, 0, 1, 11}, 1, 6, interpolation);
        for (int y = 0; y < 6; ++y)
          for (int c = 0; c < src.Channels(); ++c) ASSERT_EQ(rows.At(x, y, c), column.At(0, y, c));
      }
      for (int y = 0; y < 11; ++y) {
        const KitImage row = Resized(src, {0, y, 13, 1}, 5, 1, interpolation);
        for (int x = 0; x < 5; ++x)
          for (int c = 0; c < src.Channels(); ++c) ASSERT_EQ(columns.At(x, y, c), row.At(x, 0, c));
      }
    }
  }
}

TEST(Resize, FlatStaysFlat) {
  for (PixelType type : kAllTypes) {
    const int max = KitImage(type, 1, 1).Max();
    // Values at and next to both ends show weights that do not add up to one, and cubic or Lanczos
    // sums that leave the range and wrap.
    for (int value : {0, 1, max / 3, max - 1, max}) {
      const KitImage src = KitImage::Flat(type, 37, 29, value);
      for (Interpolation interpolation : kAllInterpolations) {
        for (const Case& c : kCases) {
          // kCases is made for a source of 61 x 47, so its windows are cut to fit 37 x 29. The
          // corner is limited first and the size to what is left of it, which is at least one
          // pixel: {7, 9, 33, 21} becomes {7, 9, 30, 20}.
          const kit::Window window{std::min(c.window.x, 36), std::min(c.window.y, 28),
                                   std::min(c.window.width, 37 - std::min(c.window.x, 36)),
                                   std::min(c.window.height, 29 - std::min(c.window.y, 28))};
          // The test has to use the cut window, since cutting can turn shrinking into growing: 59
          // x 44 to 58 x 44 is now 36 x 27 to 58 x 44.
          if (interpolation == Interpolation::kSupersample &&
              (c.width > window.width || c.height > window.height)) {
            continue;
          }
          EXPECT_EQ(Resized(src, window, c.width, c.height, interpolation)
                        .MaxDifference(KitImage::Flat(type, c.width, c.height, value)),
                    0)
              << static_cast<int>(type) << " " << value << " " << static_cast<int>(interpolation);
        }
      }
    }
  }
}

// Integer factors are box averages, which the test pictures compute on their own.
TEST(Resize, SupersamplingByWholeFactorsAverages) {
  for (int channels : {1, 3}) {
    const Picture picture = TissuePicture(96, 72, channels);
    const PixelType type = channels == 1 ? PixelType::kMono8 : PixelType::kColor8;
    KitImage src(type, picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        for (int c = 0; c < channels; ++c) src.Set(x, y, c, picture.At(x, y)[c]);
    // Each factor divides both 96 and 72, so a destination pixel covers a whole box of factor x
    // factor source pixels. With 8 the result is 12 x 9.
    for (int factor : {2, 3, 4, 8}) {
      const Picture expected = Shrink(picture, factor);
      const KitImage dst = Resized(src, 96 / factor, 72 / factor, Interpolation::kSupersample);
      int worst = 0;
      for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x)
          for (int c = 0; c < channels; ++c)
            worst = std::max(worst, std::abs(dst.At(x, y, c) - expected.At(x, y)[c]));
      // Weights of 1/3 cannot be exact in binary fixed point.
      EXPECT_LE(worst, factor == 3 ? 1 : 0) << "factor " << factor;
    }
  }
}

// A plain double-precision resampler: pixel centres map as the kit's do, edges repeat.
double Reference(const KitImage& src, Interpolation interpolation, double sx, double sy, int c) {
  // Positions are limited to the source and not to the window, so pixels around a window take part
  // in the sum.
  const auto at = [&](int x, int y) {
    return static_cast<double>(
        src.At(std::clamp(x, 0, src.width - 1), std::clamp(y, 0, src.height - 1), c));
  };
  // The weight of a pixel at distance t, nonzero only below 2. Halfway between two pixels the four
  // weights are -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
  const auto cubic = [](double t) {
    t = std::abs(t);
    if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0.0;
  };
  // floor rather than a cast keeps the fraction between 0 and 1 for negative positions too: -0.3
  // gives -1 and a fraction of 0.7.
  const int x0 = static_cast<int>(std::floor(sx));
  const int y0 = static_cast<int>(std::floor(sy));
  double sum = 0;
  if (interpolation == Interpolation::kLinear) {
    const double fx = sx - x0, fy = sy - y0;
    sum = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
          fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
  } else {
    // Four pixels each way, from one before the position's whole part to two after it, so that
    // each pixel nearer than 2 is in the sum.
    for (int j = -1; j <= 2; ++j)
      for (int i = -1; i <= 2; ++i)
        sum += cubic(sx - x0 - i) * cubic(sy - y0 - j) * at(x0 + i, y0 + j);
  }
  // Negative cubic weights can take the sum below 0 or above the largest sample. The result stays
  // unrounded, and the caller's tolerance covers the rounding.
  return std::clamp(sum, 0.0, static_cast<double>(src.Max()));
}

TEST(Resize, EnlargingMatchesAPlainResampler) {
  for (PixelType type : kAllTypes) {
    const KitImage src = KitImage::Noise(type, 23, 17, 3);
    // The window lies far enough inside the 23 x 17 source that even the cubic's four pixels stay
    // within it. They do reach outside the window, so this also checks that Resize reads the true
    // neighbours there.
    const kit::Window window{3, 2, 15, 11};
    for (Interpolation interpolation : {Interpolation::kLinear, Interpolation::kCubic}) {
      const KitImage dst = Resized(src, window, 41, 29, interpolation);
      // Sixteen-bit samples meet the 14-bit weights' own rounding.
      const double tolerance = kit::BytesPerSample(type) == 1 ? 1 : 8;
      for (int y = 0; y < dst.height; ++y) {
        for (int x = 0; x < dst.width; ++x) {
          // Half is added to get the centre of the destination pixel and taken off again to return
          // to positions where whole numbers are source centres. For x = 20 that is 3 + 20.5 * 15
          // / 41 - 0.5 = 10, exactly on a pixel.
          const double sx = window.x + (x + 0.5) * window.width / dst.width - 0.5;
          const double sy = window.y + (y + 0.5) * window.height / dst.height - 0.5;
          for (int c = 0; c < src.Channels(); ++c) {
            ASSERT_NEAR(dst.At(x, y, c), Reference(src, interpolation, sx, sy, c), tolerance)
                << "at " << x << ", " << y << " type " << static_cast<int>(type);
          }
        }
      }
    }
  }
}

TEST(Resize, NearestTakesThePixelUnderTheCentre) {
  for (PixelType type : kAllTypes) {
    const KitImage src = KitImage::Noise(type, 61, 47, 5);
    for (const Case& c : kCases) {
      const KitImage dst = Resized(src, c.window, c.width, c.height, Interpolation::kNearest);
      for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
          // Nothing is subtracted here, because pixel n covers n to n + 1 on this scale and floor
          // gives its index. Shrinking 61 x 47 to 1 x 1 puts the centre at 30.5, 23.5 and takes
          // pixel (30, 23).
          const auto sx =
              static_cast<int>(std::floor(c.window.x + (x + 0.5) * c.window.width / c.width));
          const auto sy =
              static_cast<int>(std::floor(c.window.y + (y + 0.5) * c.window.height / c.height));
          for (int ch = 0; ch < src.Channels(); ++ch)
            ASSERT_EQ(dst.At(x, y, ch), src.At(sx, sy, ch));
        }
    }
  }
}

TEST(Resize, RefusesBadArguments) {
  KitImage src = KitImage::Noise(PixelType::kColor8, 20, 10);
  KitImage dst(PixelType::kColor8, 8, 4);
  std::vector<uint8_t> work(1 << 16);
  const kit::Window whole{0, 0, 20, 10};
  // One refused call: what names it in the failure message, status is the expected answer, and the
  // rest are the arguments of Resize in order.
  struct Bad {
    const char* what;
    PixelType type;
    kit::ConstView src;
    kit::Window window;
    kit::View dst;
    Interpolation interpolation;
    std::span<uint8_t> work;
    Status status;
  };
  const kit::ConstView s = src.Const();
  const kit::View d = dst.View();
  // Takes the view by value, so the change is made to a copy and s and d stay good for the other
  // rows.
  const auto with = [](auto view, auto change) {
    change(view);
    return view;
  };
  // The rows start from a good call: a whole 20 x 10 source to 8 x 4 with 65536 bytes of work.
  // Some limits are missed by just one: the window {1, 0, 20, 10} ends at column 21 of 20, and a
  // stride of 59 is a byte short of 20 kColor8 pixels. In the last row only the height grows, from
  // 3 to 4.
  const Bad cases[] = {
      {"pixel type", static_cast<PixelType>(9), s, whole, d, Interpolation::kCubic, work,
       Status::kBadPixelType},
      {"no source", PixelType::kColor8, with(s, [](auto& v) { v.data = nullptr; }), whole, d,
       Interpolation::kCubic, work, Status::kNullPointer},
      {"no destination", PixelType::kColor8, s, whole, with(d, [](auto& v) { v.data = nullptr; }),
       Interpolation::kCubic, work, Status::kNullPointer},
      {"no work", PixelType::kColor8, s, whole, d, Interpolation::kCubic, {}, Status::kNullPointer},
      {"little work", PixelType::kColor8, s, whole, d, Interpolation::kCubic,
       std::span(work).first(100), Status::kBadSize},
      {"empty destination", PixelType::kColor8, s, whole, with(d, [](auto& v) { v.width = 0; }),
       Interpolation::kCubic, work, Status::kBadSize},
      {"empty window",
       PixelType::kColor8,
       s,
       {0, 0, 0, 10},
       d,
       Interpolation::kCubic,
       work,
       Status::kBadSize},
      {"window beyond the source",
       PixelType::kColor8,
       s,
       {1, 0, 20, 10},
       d,
       Interpolation::kCubic,
       work,
       Status::kBadSize},
      {"window before the source",
       PixelType::kColor8,
       s,
       {0, -1, 20, 10},
       d,
       Interpolation::kCubic,
       work,
       Status::kBadSize},
      {"short source rows", PixelType::kColor8, with(s, [](auto& v) { v.stride = 59; }), whole, d,
       Interpolation::kCubic, work, Status::kBadStride},
      {"short destination rows",
       PixelType::kColor16,
       s,
       {0, 0, 10, 10},
       d,
       Interpolation::kCubic,
       work,
       Status::kBadStride},
      {"unknown interpolation", PixelType::kColor8, s, whole, d, static_cast<Interpolation>(3),
       work, Status::kBadInterpolation},
      {"supersampling a growing side",
       PixelType::kColor8,
       s,
       {0, 0, 20, 3},
       d,
       Interpolation::kSupersample,
       work,
       Status::kBadInterpolation},
  };
  for (const Bad& bad : cases) {
    EXPECT_EQ(kit::Resize(bad.type, bad.src, bad.window, bad.dst, bad.interpolation, bad.work),
              bad.status)
        << bad.what;
  }
  size_t size = 0;
  // ResizeBufferSize refuses on its own, before any picture exists. The width grows from 4 to 8
  // here while the height shrinks.
  EXPECT_EQ(kit::ResizeBufferSize(PixelType::kColor8, {0, 0, 4, 4}, 8, 2,
                                  Interpolation::kSupersample, size),
            Status::kBadInterpolation);
  EXPECT_EQ(
      kit::ResizeBufferSize(PixelType::kColor8, {0, 0, 4, 4}, 0, 2, Interpolation::kCubic, size),
      Status::kBadSize);
  // Equal sizes do not count as growing, so supersampling accepts them.
  EXPECT_EQ(kit::ResizeBufferSize(PixelType::kColor8, {0, 0, 4, 4}, 4, 4,
                                  Interpolation::kSupersample, size),
            Status::kOk);
}

}  // namespace
