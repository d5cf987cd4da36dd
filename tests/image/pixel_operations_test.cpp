/*
 * Exercises the operations that change a raw buffer in place, from fills and lookup tables to
 * sharpening, and the statistics read from its histograms. Most tests set a few samples with
 * SetPixel, run one operation and read the result back with PixelAt, so the expected numbers can
 * be worked out by hand. Refusals are caught by Failure, which yields the error code and text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "image/image_fixtures.h"
#include "image/raw_buffer_image.h"

namespace {

using Samples = std::vector<uint32_t>;

TEST(PixelOperationsTest, ClsFillsWithTheColourAtTheImageDepthClippedToTheImage) {
  qvxRawBufferImage image(5, 2);  // BGR, rows padded to 16 bytes
  // The fill without a rectangle reads back as 127 for this grey, whereas the same colour through
  // a rectangle gives 128, so the two calls are not interchangeable sample for sample.
  image.Cls(qvxColor(128, 128, 128, 8));
  // The whole image takes the grey value, padding included.
  for (uint8_t byte : image.GetBuffer().Bytes()) ASSERT_EQ(byte, 127);
  image.Cls(qvxColor(128, 128, 128, 8), {0, 0, 2, 2});
  EXPECT_EQ(PixelAt(image, 1, 1), (Samples{128, 128, 128}));
  // Only pixel (0, 0) is left after clipping. Red lands in the third sample because the image is
  // BGR.
  image.Cls(qvxColor(255, 0, 0, 8), {-3, -3, 1, 1});  // clipped, not refused
  EXPECT_EQ(PixelAt(image, 0, 0), (Samples{0, 0, 255}));
  EXPECT_EQ(PixelAt(image, 1, 0), (Samples{128, 128, 128}));
  image.Cls(qvxColor(1, 1, 1, 8), {10, 10, 20, 20});  // wholly outside: nothing
  EXPECT_EQ(PixelAt(image, 4, 1), (Samples{127, 127, 127}));

  qvxRawBufferImage grey({4, 4}, {8, 1, 2, 0, 3});
  grey.Cls(qvxColor(0, 255, 0, 8), {1, 1, 3, 3});
  // Pure green weighs 0.587 * 255 = 149.685 in grey, and the fraction is dropped.
  EXPECT_EQ(PixelAt(grey, 2, 2), (Samples{149}));
  EXPECT_EQ(PixelAt(grey, 0, 0), (Samples{0}));

  qvxRawBufferImage deep({2, 2}, {12, 3, 2, 0, 1});
  // The colour is given at 12 bits like the image, so its samples arrive unscaled.
  deep.Cls(qvxColor(4095, 16, 0, 12));
  EXPECT_EQ(PixelAt(deep, 1, 1), (Samples{4095, 16, 0}));
}

TEST(PixelOperationsTest, InvertComplementsWithinTheDepthAndTwiceRestores) {
  const Picture tissue = TissuePicture(9, 7);
  qvxRawBufferImage image = ImageOf(tissue);
  image.Invert();
  EXPECT_EQ(PixelAt(image, 3, 3)[0], 255u - tissue.At(3, 3)[0]);
  image.Invert();
  EXPECT_EQ(PictureOf(image), tissue);
  qvxRawBufferImage twelve({1, 1}, {12, 1, 2, 0, 3});
  SetPixel(twelve, 0, 0, {1000});
  twelve.Invert();
  // The complement is taken from the largest 12-bit value: 4095 - 1000 = 3095. Using the 16-bit
  // storage limit would leave the declared depth.
  EXPECT_EQ(PixelAt(twelve, 0, 0), (Samples{3095}));
}

TEST(PixelOperationsTest, ReplaceColorChangesExactlyTheMatchingPixels) {
  qvxRawBufferImage image({3, 1}, kRgb24PixelFormat);
  SetPixel(image, 0, 0, {10, 20, 30});
  // Differs from the searched colour in one channel by one, which is enough not to match.
  SetPixel(image, 1, 0, {10, 20, 31});
  image.ReplaceColor(qvxColor(10, 20, 30, 8), qvxColor(40, 50, 60, 8));
  EXPECT_EQ(PixelAt(image, 0, 0), (Samples{40, 50, 60}));
  EXPECT_EQ(PixelAt(image, 1, 0), (Samples{10, 20, 31}));
  qvxRawBufferImage grey({1, 1}, {8, 1, 2, 0, 3});
  // A single-channel image is refused, since the replacement works on colour pixels.
  EXPECT_EQ(Failure([&] { grey.ReplaceColor({}, {}); }).first, 8u);
}

TEST(PixelOperationsTest, ShadeCorrectionMapsTheReferenceToWhite) {
  // The result is sample * 240 / reference, capped at 255: 60 over 120 gives 120, while 120 over
  // 50 would be 576 and becomes 255. A sample equal to its reference therefore reads 240.
  const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {
      {120, 120, 240}, {120, 50, 255}, {200, 100, 255}, {60, 120, 120}};
  for (auto [sample, reference, expected] : cases) {
    qvxRawBufferImage image({1, 1}, {8, 1, 2, 0, 3});
    qvxRawBufferImage flat({1, 1}, {8, 1, 2, 0, 3});
    SetPixel(image, 0, 0, {sample});
    SetPixel(flat, 0, 0, {reference});
    image.ShadeCorrect(flat);
    EXPECT_EQ(PixelAt(image, 0, 0), (Samples{expected})) << sample << " " << reference;
  }
  qvxRawBufferImage image(2, 2), other(3, 2);
  // Image and reference must have the same size, as samples are paired by position.
  EXPECT_EQ(Failure([&] { image.ShadeCorrect(other); }),
            (std::pair<uint32_t, std::string>{8, "qvxRawBufferImage::ShadeCorrect"}));
}

TEST(PixelOperationsTest, LookupTablesFollowTheChannelPositionsAndStayInside) {
  std::vector<uint8_t> red(256), green(256), blue(256);
  for (int i = 0; i < 256; ++i) red[i] = 1, green[i] = 2, blue[i] = 3;
  qvxRawBufferImage image(2, 1);  // BGR
  // Tables are passed as red, green, blue whatever the image order, and each argument holds an
  // 8-bit and a 16-bit table. The BGR pixel therefore reads 3, 2, 1.
  image.ApplyLUTs({red, {}}, {green, {}}, {blue, {}});
  EXPECT_EQ(PixelAt(image, 0, 0), (Samples{3, 2, 1}));
  // An empty table for one channel is refused even though the other two are filled.
  EXPECT_EQ(Failure([&] { image.ApplyLUTs({red, {}}, {}, {blue, {}}); }).first, 8u);

  // A 12-bit table has 4096 entries; a sample above the depth reads the last one.
  std::vector<uint16_t> words(4096);
  for (int i = 0; i < 4096; ++i) words[i] = static_cast<uint16_t>(i / 2);
  qvxRawBufferImage deep({2, 1}, {12, 1, 2, 0, 3});
  SetPixel(deep, 0, 0, {4000});
  SetPixel(deep, 1, 0, {60000});
  // Sample 4000 reads entry 4000, which holds 2000. Sample 60000 is limited to entry 4095, which
  // holds 2047, so it cannot read past the table.
  deep.ApplyLUTs({{}, words}, {{}, words}, {{}, words});
  EXPECT_EQ(PixelAt(deep, 0, 0), (Samples{2000}));
  EXPECT_EQ(PixelAt(deep, 1, 0), (Samples{2047}));
}

TEST(PixelOperationsTest, ColourCorrectionBuildsTablesFromGammaBrightnessAndContrast) {
  struct Case {
    qvxColourAdjustment adjustment;
    uint32_t in, out;
  };
  // The adjustment starts with gamma, brightness and contrast, followed by a factor per channel.
  // An input is divided by 256 and the result is multiplied by 255 and rounded: 255 / 256 * 255 =
  // 254.004 gives 254. Gamma 2 takes the square root, so 64 / 256 becomes 0.5 and then 128.
  const Case cases[] = {
      {{1, 0.1f, 1, 1, 1, 1}, 0, 26},
      {{1, 0, 1, 1, 1, 1}, 255, 254},  // i / n, not i / (n - 1)
      {{1, 0, 0, 1, 1, 1}, 17, 128},   // no contrast: flat
      {{1, 0, 1, 0.5f, 1, 1}, 200, 100},
      {{2, 0, 1, 1, 1, 1}, 64, 128},
      // Entries that come out as NaN are 0.
      {{std::numeric_limits<float>::quiet_NaN(), 0, 1, 1, 1, 1}, 100, 0},
      {{-1, 0, 0, 1, 1, 1}, 0, 0},  // 0 to the power of -1 is infinite, times no contrast
  };
  for (const Case& c : cases) {
    qvxRawBufferImage image({1, 1}, kRgb24PixelFormat);
    SetPixel(image, 0, 0, {c.in, c.in, c.in});
    image.ApplyColourCorrection(c.adjustment);
    // Reading the first sample is enough, as it is the red one that the fourth value of the
    // adjustment scales.
    EXPECT_EQ(PixelAt(image, 0, 0)[0], c.out) << c.in;
  }
}

TEST(PixelOperationsTest, MaxAndOverlayWorkOnTheSharedArea) {
  qvxRawBufferImage image({2, 1}, {8, 1, 2, 0, 3});
  qvxRawBufferImage other({1, 1}, {8, 1, 2, 0, 3});
  SetPixel(image, 0, 0, {100});
  SetPixel(image, 1, 0, {5});
  SetPixel(other, 0, 0, {150});
  // The other image covers just column 0, so column 1 keeps its 5.
  image.Max(other, {});
  EXPECT_EQ(PixelAt(image, 0, 0), (Samples{150}));
  EXPECT_EQ(PixelAt(image, 1, 0), (Samples{5}));

  // Below the middle the result is 2ab / 255, so 100 with 128 gives 100. Above it the formula is
  // mirrored, 255 - 2(255 - a)(255 - b) / 255, so 200 with 0 gives 145.
  const std::tuple<uint32_t, uint32_t, uint32_t> overlays[] = {
      {100, 255, 200}, {200, 255, 255}, {100, 0, 0}, {200, 0, 145}, {100, 128, 100}};
  for (auto [a, b, expected] : overlays) {
    qvxRawBufferImage base({1, 1}, {8, 1, 2, 0, 3});
    SetPixel(base, 0, 0, {a});
    SetPixel(other, 0, 0, {b});
    base.Overlay(other, {});
    EXPECT_EQ(PixelAt(base, 0, 0), (Samples{expected})) << a << " " << b;
  }
}

TEST(PixelOperationsTest, SharpenKeepsFlatAreasAndTheFrame) {
  qvxRawBufferImage flat(6, 5);
  // Leaves row 4 at zero, which puts a hard edge below row 3 while rows 0 to 2 see only equal
  // neighbours.
  flat.Cls(qvxColor(90, 90, 90, 8), {0, 0, 6, 4});
  const Picture before = PictureOf(flat);
  flat.Sharpen();
  EXPECT_EQ(Crop(PictureOf(flat), 0, 0, 6, 3), Crop(before, 0, 0, 6, 3));
  EXPECT_EQ(PixelAt(flat, 2, 4), (Samples{0, 0, 0}));  // frame row
  EXPECT_GT(PixelAt(flat, 2, 3)[0], 90u);              // the edge is raised

  qvxRawBufferImage tall(1, 3);
  SetPixel(tall, 0, 0, {1, 2, 3});
  // Flip mirrors top to bottom, so row 0 ends up in row 2.
  tall.Flip();
  EXPECT_EQ(PixelAt(tall, 0, 2), (Samples{1, 2, 3}));
}

TEST(PixelOperationsTest, SharpenRefusesImagesWithoutAnInterior) {
  struct Case {
    qvxSize size;
    uint32_t code;  // 0: sharpened
    std::string info;
  };
  // Sharpening works on the pixels inside a one-pixel frame. A 5 x 1 image has no pixel (1, 1), so
  // the address check refuses it. A 2 x 2 image has that pixel but an interior of 0 x 0, which the
  // kit refuses, and 3 x 3 leaves one pixel to work on.
  const Case cases[] = {
      {{5, 1}, 8, "qvxRawBufferImage::GetPixelAddress"},
      {{1, 5}, 8, "qvxRawBufferImage::GetPixelAddress"},
      {{2, 2}, 1030, "qvxIppInterfaceColor8::IppSharpen(ippiFilterSharpen_8u_C3R) generated an"},
      {{3, 3}, 0, "nothing thrown"},
  };
  for (const Case& c : cases) {
    qvxRawBufferImage image(c.size, kDefaultPixelFormat);
    const Picture before = PictureOf(image);
    const auto [code, info] = Failure([&] { image.Sharpen(); });
    EXPECT_EQ(code, c.code) << c.size.width << " x " << c.size.height;
    // Only the start is compared, so the kit's own wording may follow it.
    EXPECT_EQ(info.substr(0, c.info.size()), c.info);
    if (c.code != 0) {
      EXPECT_EQ(PictureOf(image), before);
    }
  }
}

TEST(PixelOperationsTest, VarianceAndBackgroundFromTheHistograms) {
  qvxRawBufferImage image({2, 1}, kRgb24PixelFormat);
  SetPixel(image, 0, 0, {0, 10, 0});
  SetPixel(image, 1, 0, {0, 20, 0});
  // Green has a mean of 15 and deviates by 5 both times, so the variance is 25. The sum is divided
  // by the count of 2, not by 1.
  EXPECT_DOUBLE_EQ(image.Variance({}), 25.0);

  qvxRawBufferImage grey({4, 1}, {8, 1, 2, 0, 3});
  for (int x = 0; x < 3; ++x) SetPixel(grey, x, 0, {242});
  EXPECT_EQ(grey.CalculateBackground({}), qvxColor(242, 242, 242, 8));

  // Peaks at 240, 242 and 100: two close, one apart; all three are searched again near 241.
  qvxRawBufferImage glass({10, 1}, kRgb24PixelFormat);
  for (int x = 0; x < 10; ++x) SetPixel(glass, x, 0, {240, 242, 100});
  // One pixel at 230 is enough for blue: its main peak at 100 is far off, and the second search
  // near 241 finds 230 instead.
  SetPixel(glass, 9, 0, {240, 242, 230});
  EXPECT_EQ(glass.CalculateBackground({}), qvxColor(240, 242, 230, 8));

  glass.SetWavelength(700);  // red only
  EXPECT_EQ(glass.CalculateBackground({}), qvxColor(240, 0, 0, 8));
}

}  // namespace
