/*
 * Checks the Mandelbrot image against pixels worked out independently. One helper iterates a point
 * to its escape count, another turns a wavelength into blue, green and red samples, and the pixel
 * tests combine them to predict what ScaleFromROIToROI draws into a raw buffer. The plane is
 * picked by the zindex option of the drawing call, so one image object serves for several planes.
 * Size, bounds and metadata are compared with fixed values instead.
 */
#include "image/mandelbrot_image.h"

#include <gtest/gtest.h>

#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

namespace {

// The escape count of the point that source pixel (x, y) stands for, worked out here from the
// set's definition: 254 steps, escape when |z|^2 exceeds 4.
int ExpectedCount(double x, double y, int width, int height) {
  // The real axis runs from -2 to 1 across the width, and the imaginary half-height follows the
  // aspect ratio: 120 x 80 gives 1.5 * 80 / 120 = 1. Dividing by width - 1 and height - 1 puts the
  // last column and row exactly on the far edges, so neither size may be 1.
  const double y_top = 1.5 * height / width;
  const double re_c = x * 3.0 / (width - 1) - 2.0;
  const double im_c = y_top - y * (2 * y_top / (height - 1));
  // z starts at c instead of 0, so a point beyond the radius counts 0 before a step is taken.
  double re = re_c, im = im_c;
  int n = 0;
  while (n < 254) {
    if (re * re + im * im > 4.0) return n;
    // The new real part waits in t because the imaginary part still needs the old one.
    const double t = re * re - im * im + re_c;
    im = 2 * re * im + im_c;
    re = t;
    ++n;
  }
  return 254;
}

// Blue, green, red of white (255 << 8 at 16 bits) scaled by the visible fractions of a
// wavelength between 380 and 645 nm.
std::vector<uint32_t> ExpectedWavelengthColour(float nm) {
  float r = 0, g = 0, b = 0;
  if (nm <= 440) {
    r = (440 - nm) / 60, b = 1;
  } else if (nm <= 490) {
    g = (nm - 440) / 50, b = 1;
  } else if (nm <= 510) {
    g = 1, b = (510 - nm) / 20;
  } else if (nm <= 580) {
    r = (nm - 510) / 70, g = 1;
  } else {
    r = 1, g = (645 - nm) / 65;
  }
  // Scales to 16 bits, then keeps the high byte. At 630 nm green is 15 / 65 = 0.2308, which gives
  // 15064 and a high byte of 58.
  auto at8 = [](float f) { return static_cast<uint32_t>(static_cast<uint16_t>(65280 * f) >> 8); };
  return {at8(b), at8(g), at8(r)};
}

TEST(MandelbrotImageTest, SizeBoundsPlanesAndMetadata) {
  struct Case {
    qvxSize size;
    qvxRect bounds;
  };
  // The half-height scales with the aspect ratio: 1500000 * 333 / 1000 = 499500.
  const Case cases[] = {
      {{1000, 500}, {-1500000, -750000, 1500000, 750000}},
      {{1000, 333}, {-1500000, -499500, 1500000, 499500}},
      {{3, 1}, {-1500000, -500000, 1500000, 500000}},
      {{4, 3}, {-1500000, -1125000, 1500000, 1125000}},
  };
  for (const Case& c : cases) {
    qvxMandelbrotImage image(c.size);
    EXPECT_EQ(image.GetPixelSize(), c.size);
    EXPECT_EQ(image.GetPhysicalBounds(), c.bounds);
  }
  qvxMandelbrotImage image({1000, 500});
  EXPECT_EQ(image.GetPlanes(), (std::vector<int32_t>{0, 1000, 2000, 3000, 4000, 5000}));
  EXPECT_EQ(image.GetPixelFormat(), (qvxPixelFormat{8, 3, 2, 0, 2}));
  EXPECT_EQ(image.GetClassName(), "qvxMandelbrotImage");
  const std::pair<qvxPropertyKey, qvxVariant> metadata[] = {
      {qvxImageKey::kLens, qvxVariant(160.0)},
      {qvxImageKey::kBackgroundColor, qvxVariant(0)},
      {qvxImageKey::kTitle, qvxVariant("Mandelbrot Set")},
      {qvxImageKey::kCreator, qvxVariant("QVX.view 2")},
      {qvxImageKey::kHardwareMake, qvxVariant("Quillon")},
      {qvxImageKey::kHardwareModel, qvxVariant("Mandelbrot Set")},
      {qvxImageKey::kHardwareSerial, qvxVariant("Z = z\xC2\xB2 + c")},
      {qvxImageKey::kCompressionType, qvxVariant("Fractal")},
  };
  for (const auto& [key, value] : metadata) {
    EXPECT_EQ(image.GetMetadata(key, {}), value) << key.GetText();
  }
  EXPECT_EQ(image.GetPhysicalInfo().lens, 160.0f);
  EXPECT_EQ(Failure([] {
              qvxMandelbrotImage({0, 5});
            }),
            (std::pair<uint32_t, std::string>{8, "qvxMandelbrotImage::qvxMandelbrotImage"}));
}

TEST(MandelbrotImageTest, PixelsFollowTheEscapeCountAndThePlane) {
  const int w = 120, h = 80;
  qvxMandelbrotImage image({w, h});
  const std::pair<int, int> points[] = {{0, 0}, {40, 40}, {60, 10}, {85, 47}, {119, 79}, {30, 20}};
  for (int zindex : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(zindex);
    qvxOptions options;
    options["zindex"] = qvxVariant(zindex);
    qvxRawBufferImage out(w, h);
    image.ScaleFromROIToROI(out, image.GetBounds(), out.GetBounds(), options);
    for (auto [x, y] : points) {
      const int n = ExpectedCount(x, y, w, h);
      std::vector<uint32_t> expected(3, 0);
      // Raised by one so that a point escaping at once gets 1 and stays distinct from the black
      // interior.
      const uint32_t level = static_cast<uint32_t>(n + 1);
      if (n < 254) {
        if (zindex <= 1) {
          // Planes 0 and 1 run through the same colours in opposite directions. For n = 0, plane 0
          // takes 254 steps and ends at 630 nm, while plane 1 takes none and stays at 380 nm.
          const float steps = static_cast<float>(zindex == 0 ? 254 - n : n);
          expected = ExpectedWavelengthColour(steps * 250.0f / 254.0f + 380.0f);
        } else if (zindex == 2) {
          expected = {level, level, level};
        } else {
          expected[zindex - 3] = level;
        }
      }
      EXPECT_EQ(PixelAt(out, x, y), expected) << x << "," << y << " n=" << n;
    }
  }
  // The top-left point escapes at once.
  EXPECT_EQ(ExpectedCount(0, 0, w, h), 0);
}

TEST(MandelbrotImageTest, RegionsSampleTheSourceAndHigherPlanesDrawOnlyTheInterior) {
  const int w = 1000, h = 600;
  qvxMandelbrotImage image({w, h});
  qvxOptions grey;
  grey["zindex"] = qvxVariant(2);
  // 1000 source columns into 400: column i samples x = 2.5 i.
  qvxRawBufferImage out(400, 1);
  image.ScaleFromROIToROI(out, {0, 300, 1000, 301}, out.GetBounds(), grey);
  for (int i : {0, 1, 123, 399}) {
    const uint32_t level = static_cast<uint32_t>(ExpectedCount(2.5 * i, 300, w, h));
    EXPECT_EQ(PixelAt(out, i, 0)[1], level == 254 ? 0 : level + 1) << i;
  }

  qvxOptions seventh;
  seventh["zindex"] = qvxVariant(7);
  qvxRawBufferImage background(50, 30);
  background.Cls(qvxColor(9, 9, 9, 8));
  // One pixel in 20 is sampled, so (33, 15) reads source (660, 300), about -0.02 on the real axis,
  // which never escapes.
  image.ScaleFromROIToROI(background, image.GetBounds(), background.GetBounds(), seventh);
  EXPECT_EQ(PixelAt(background, 0, 0), (std::vector<uint32_t>{9, 9, 9}));
  EXPECT_EQ(PixelAt(background, 33, 15), (std::vector<uint32_t>{0, 0, 0}));  // inside the set

  qvxRawBufferImage untouched(10, 10);
  // The source rectangle starts at column 2000 of a 1000-column image, so nothing is drawn.
  image.ScaleFromROIToROI(untouched, {2000, 0, 3000, 10}, untouched.GetBounds(), grey);
  image.ConvertTo(untouched, {});
  EXPECT_EQ(PictureOf(untouched), Picture(10, 10));
}

}  // namespace
