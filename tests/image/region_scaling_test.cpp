/*
 * Checks scaling, copying and rotating between raw buffers, and how errors of the imaging kit
 * surface. Most tests draw a generated tissue picture from a source region into a target and
 * compare the result with a crop computed directly. The interpolation is passed as an option, and
 * code 3, which the kit rejects, is used to provoke failures on purpose. The closing tests go
 * through the adapter that is chosen by pixel type and whose name appears in error texts.
 */
#include <gtest/gtest.h>

#include "image/image_fixtures.h"
#include "image/kit_adapter.h"
#include "image/raw_buffer_image.h"

namespace {

qvxOptions Interpolation(int code) {
  qvxOptions options;
  options["interpolation"] = qvxVariant(code);
  return options;
}

// A region scaled on its own equals the same crop of the whole image scaled, wherever the crop's
// edges land on whole destination pixels.
TEST(RegionScalingTest, RegionEqualsTheCropOfTheWholeScaledImage) {
  const Picture tissue = TissuePicture(400, 240);
  qvxRawBufferImage source = ImageOf(tissue);
  for (int code : {1, 2, 4, 8, 16}) {
    SCOPED_TRACE(code);
    // Naming the type of the first pair is enough for the compiler to deduce the list's element
    // type.
    for (auto [numerator, denominator] : {std::pair{1, 4}, {1, 2}, {2, 1}}) {
      // Multiplying first matters in integers: 400 * 1 / 4 is 100, while 400 * (1 / 4) would be 0.
      const int width = 400 * numerator / denominator, height = 240 * numerator / denominator;
      qvxRawBufferImage whole(width, height);
      source.ScaleFromROIToROI(whole, {0, 0, 400, 240}, whole.GetBounds(), Interpolation(code));
      // The edges are multiples of 4, so they stay whole at a quarter: 25, 10, 75, 50. An edge
      // between two pixels would shift the sampling and the crops could not match.
      const qvxRect crop{100, 40, 300, 200};
      const qvxRect scaled{crop.left * numerator / denominator, crop.top * numerator / denominator,
                           crop.right * numerator / denominator,
                           crop.bottom * numerator / denominator};
      qvxRawBufferImage part(static_cast<int>(scaled.Width()), static_cast<int>(scaled.Height()));
      source.ScaleFromROIToROI(part, crop, part.GetBounds(), Interpolation(code));
      // Wider interpolations read neighbours beyond a pixel, so equality along the border requires
      // that the region also uses source pixels outside its own rectangle.
      EXPECT_EQ(PictureOf(part),
                Crop(PictureOf(whole), scaled.left, scaled.top, static_cast<int>(scaled.Width()),
                     static_cast<int>(scaled.Height())));
    }
  }
}

TEST(RegionScalingTest, EqualSizesReproduceThePixelsAndClippingDrawsOnlyWhatExists) {
  const Picture tissue = TissuePicture(64, 48);
  qvxRawBufferImage source = ImageOf(tissue);
  qvxRawBufferImage copy(64, 48);
  source.ScaleFromROIToROI(copy, source.GetBounds(), copy.GetBounds(), {});
  EXPECT_EQ(PictureOf(copy), tissue);

  // Half of the source lies left of the image: only the right half of the target is drawn.
  qvxRawBufferImage target(64, 48);
  target.Cls(qvxColor(1, 2, 3, 8));
  // Source and target are both 64 wide, so the scale stays 1 and source column 0 lands on target
  // column 32.
  source.ScaleFromROIToROI(target, {-32, 0, 32, 48}, target.GetBounds(), {});
  EXPECT_EQ(Crop(PictureOf(target), 32, 0, 32, 48), Crop(tissue, 0, 0, 32, 48));
  // The undrawn half keeps the fill, shown in BGR order.
  EXPECT_EQ(PixelAt(target, 0, 0), (std::vector<uint32_t>{3, 2, 1}));

  qvxRawBufferImage untouched(8, 8);
  // The region starts beyond the 64 x 48 source, so nothing is left after clipping and no error is
  // raised.
  source.ScaleFromROIToROI(untouched, {100, 100, 200, 200}, untouched.GetBounds(), {});
  EXPECT_EQ(PictureOf(untouched), Picture(8, 8));
}

TEST(RegionScalingTest, ScalingIntoAnotherFormatGoesThroughARegionOfThatFormat) {
  const Picture tissue = TissuePicture(32, 32);
  qvxRawBufferImage source = ImageOf(tissue);
  qvxRawBufferImage rgb({32, 32}, kRgb24PixelFormat);
  source.ScaleFromROIToROI(rgb, source.GetBounds(), rgb.GetBounds(), {});
  // The picture holds BGR samples and the target is RGB, so the first and third are exchanged.
  EXPECT_EQ(PixelAt(rgb, 5, 7),
            (std::vector<uint32_t>{tissue.At(5, 7)[2], tissue.At(5, 7)[1], tissue.At(5, 7)[0]}));
}

TEST(RegionScalingTest, ResizeCopiesPhysicalBoundsAndRotateTurnsAboutTheCentre) {
  qvxRawBufferImage source(100, 50);
  source.SetPhysicalBounds({-10, -5, 10, 5});
  source.SetWavelength(0);
  SetPixel(source, 10, 3, {200, 200, 200});
  qvxRawBufferImage half(50, 25);
  source.Resize(half, {});
  // The smaller image covers the same physical area with fewer pixels, so the bounds are copied
  // and not halved.
  EXPECT_EQ(half.GetPhysicalBounds(), (qvxRect{-10, -5, 10, 5}));

  // 90 degrees into 50 x 100: source pixel (x, y) lands on (y, 99 - x).
  qvxRawBufferImage turned(50, 100);
  source.Rotate(turned, 90.0, Interpolation(1));
  // Source pixel (10, 3) lands on (3, 99 - 10).
  EXPECT_EQ(PixelAt(turned, 3, 89), (std::vector<uint32_t>{200, 200, 200}));
  // A plain copy would have put the bright pixel here.
  EXPECT_EQ(PixelAt(turned, 10, 3), (std::vector<uint32_t>{0, 0, 0}));
}

// A resize or rotation that fails (here on an interpolation that the kit does not know) reports
// it and leaves the destination as it was, whether it draws into the destination's own memory or
// into a temporary of the source's format.
TEST(RegionScalingTest, FailedResizeOrRotateLeavesTheDestination) {
  const qvxRawBufferImage source = ImageOf(TissuePicture(40, 30, 3, 2));
  const Picture before = TissuePicture(24, 20, 3, 7);
  // The first format equals the source's, so drawing is direct. The second differs in channel
  // order and the third also in depth, so both need a temporary.
  for (const qvxPixelFormat& format : {kDefaultPixelFormat, kRgb24PixelFormat,
                                       qvxPixelFormat(16, 3, qvxPacking::kWholeBytes, 4, 1)}) {
    for (bool rotate : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (rotate ? "Rotate" : "Resize") << " into " << format.bits_per_channel
                   << "-bit order " << format.channel_order);
      qvxRawBufferImage destination({24, 20}, format);
      const qvxRawBufferImage picture = ImageOf(before);
      // Sizes agree, so the paste fills the destination without changing its format. The cast is
      // needed because Paste takes a modifiable source.
      destination.Paste(const_cast<qvxRawBufferImage&>(picture), qvxEmptyOptions());
      // The bytes are copied out beforehand, as the comparison needs the state from before the
      // failed call.
      const std::vector<uint8_t> pixels(destination.GetBuffer().Bytes().begin(),
                                        destination.GetBuffer().Bytes().end());
      auto& from = const_cast<qvxRawBufferImage&>(source);
      const uint32_t code = Failure([&] {
                              if (rotate) {
                                from.Rotate(destination, 30.0, Interpolation(3));
                              } else {
                                from.Resize(destination, Interpolation(3));
                              }
                            }).first;
      // Checked first of all, since an unchanged destination means little unless the call really
      // failed.
      EXPECT_EQ(code, 1030u);
      EXPECT_TRUE(
          std::equal(pixels.begin(), pixels.end(), destination.GetBuffer().Bytes().begin()));
    }
  }
}

TEST(RegionScalingTest, CopyROIToROICopiesOneToOneAndColoursByWavelength) {
  const Picture tissue = TissuePicture(20, 20);
  qvxRawBufferImage source = ImageOf(tissue);
  qvxRawBufferImage target(20, 20);
  // The target is given as a point, not a rectangle: the 10 x 10 source area keeps its size and
  // goes to (0, 10).
  source.CopyROIToROI(target, {5, 5, 15, 15}, {0, 10}, {});
  EXPECT_EQ(Crop(PictureOf(target), 0, 10, 10, 10), Crop(tissue, 5, 5, 10, 10));

  // A green channel recorded at 520 nm shown at 700 nm: red of the green samples.
  qvxRawBufferImage green(4, 4);
  SetPixel(green, 1, 1, {10, 100, 20});
  // At 520 nm the samples are taken from the green channel, so the 10 and 20 beside the 100 must
  // not appear.
  green.SetWavelength(520);
  qvxRawBufferImage shown(4, 4);
  qvxOptions at700;
  at700["wavelength"] = qvxVariant(700.0f);
  green.CopyROIToROI(shown, green.GetBounds(), {0, 0}, at700);
  EXPECT_EQ(PixelAt(shown, 1, 1), (std::vector<uint32_t>{0, 0, 100}));  // BGR

  qvxRawBufferImage grey({4, 4}, {8, 1, 2, 0, 3});
  grey.SetWavelength(520);
  qvxRawBufferImage grey_target({4, 4}, {8, 1, 2, 0, 3});
  // Colouring by wavelength needs colour pixels, so a grey image with a wavelength set is refused
  // by the copy.
  EXPECT_EQ(Failure([&] {
              grey.CopyROIToROI(grey_target, grey.GetBounds(), {0, 0}, {});
            }),
            (std::pair<uint32_t, std::string>{8, "not a colour image"}));
  // Scaling the same pair is accepted. An exception here would fail the test, so no further check
  // is needed.
  grey.ScaleFromROIToROI(grey_target, grey.GetBounds(), grey_target.GetBounds(), {});
}

TEST(RegionScalingTest, KitFailuresBecome1030WithTheAdapterText) {
  qvxRawBufferImage source(16, 16);
  qvxRawBufferImage target(8, 8);
  auto [code, info] = Failure([&] {
    source.ScaleFromROIToROI(target, source.GetBounds(), target.GetBounds(), Interpolation(3));
  });
  EXPECT_EQ(code, 1030u);
  // The text names the calling method, then the kit function in brackets, then the kit's own
  // description.
  EXPECT_EQ(info,
            "qvxRawBufferImage::ScaleFromROIToROI(ippiResizeGetBufSize) generated an 'Invalid "
            "interpolation mode' error");
  try {
    source.ScaleFromROIToROI(target, source.GetBounds(), target.GetBounds(), Interpolation(3));
  } catch (const qvxException& e) {
    // GetMessage wraps that same text in the general sentence for its code.
    EXPECT_EQ(e.GetMessage(), "An error occurred while processing an image (" + info + ")");
  }

  uint8_t pixel[3] = {};
  const kit::ConstView from{pixel, 3, 1, 1};
  // A view holds a pointer, the row length in bytes, the width and the height, so this one has no
  // columns.
  const kit::View empty{pixel, 3, 0, 1};
  EXPECT_EQ(Failure([&] {
              qvxIppInterface::ForType(kit::PixelType::kColor8).IppCopy(from, empty);
            }).second,
            "qvxIppInterfaceColor8::IppCopy(ippiCopy_8u_C3R) generated an 'Invalid size' error");

  // The interior of a 2 x 2 image is 0 x 0. The same refusal is provoked for two pixel types to
  // show that adapter and kit function names change with the type.
  qvxRawBufferImage tiny(2, 2);
  EXPECT_EQ(Failure([&] { tiny.Sharpen(); }).second,
            "qvxIppInterfaceColor8::IppSharpen(ippiFilterSharpen_8u_C3R) generated an 'Invalid "
            "size' error");
  qvxRawBufferImage grey16({2, 2}, {16, 1, 2, 0, 3});
  EXPECT_EQ(Failure([&] { grey16.Sharpen(); }).second,
            "qvxIppInterfaceMono16::IppSharpen(ippiFilterSharpen_16u_C1R) generated an 'Invalid "
            "size' error");
}

TEST(RegionScalingTest, AdaptersFollowThePixelType) {
  // The adapter depends on storage, not on the declared depth: 12 bits use the 16-bit type.
  // Packing 1 still fits at 8 bits, as its channels fill whole bytes anyway, and row alignment
  // plays no part.
  const std::pair<qvxPixelFormat, std::string_view> cases[] = {
      {{8, 1, 2, 0, 3}, "qvxIppInterfaceMono8"},   {{12, 1, 2, 4, 3}, "qvxIppInterfaceMono16"},
      {{16, 1, 2, 4, 3}, "qvxIppInterfaceMono16"}, {{8, 3, 2, 4, 2}, "qvxIppInterfaceColor8"},
      {{8, 3, 1, 0, 1}, "qvxIppInterfaceColor8"},  {{16, 3, 2, 4, 1}, "qvxIppInterfaceColor16"},
  };
  for (const auto& [format, name] : cases) {
    EXPECT_EQ(qvxRawBufferImage({4, 4}, format).GetIppInterface().GetName(), name);
  }
  // No kit type fits two channels or packed bits.
  EXPECT_EQ(Failure([] {
              qvxRawBufferImage({4, 4}, {8, 2, 2, 0, 4}).GetIppInterface();
            }).first,
            1024u);
  EXPECT_EQ(Failure([] {
              qvxRawBufferImage({4, 4}, {4, 1, 1, 0, 3}).GetIppInterface();
            }).first,
            1024u);
}

}  // namespace
