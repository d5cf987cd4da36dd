/*
 * Tests what the image base classes do for every image: checks, metadata, sub-images, coordinates,
 * drawing by physical bounds and focal planes. DrawnImage supplies one flat colour through
 * ConvertTo and counts the calls, which shows when the base fetches pixels and when it answers
 * without them. Raw buffers serve as destinations and as images that were never initialised.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/zstack_image.h"

namespace {

// An image that is not a raw buffer: its pixels come only through ConvertTo, so the base front
// ends are what answers.
class DrawnImage : public qvxZStackImage {
 public:
  explicit DrawnImage(qvxSize size) {
    SetPixelSize(size);
    // Without this the base's checks would refuse the image with code 1029.
    SetInitialised();
  }
  int32_t GetNoChannels() const override { return 3; }
  uint64_t GetDataSize() const override { return 1234; }
  std::string_view GetClassName() const override { return "DrawnImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override {
    return qvxExactFormat(kDefaultPixelFormat);
  }
  qvxPixelFormat GetPixelFormat() const override { return kDefaultPixelFormat; }
  int32_t GetBitsPerChannel() const override { return 8; }
  // Pastes a full-size picture of one colour. In the default BGR layout its samples read back as
  // 220, 210, 200.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions&) override {
    ++conversions;
    qvxRawBufferImage pixels(GetPixelSize(), kDefaultPixelFormat);
    pixels.Cls(qvxColor(200, 210, 220, 8));
    destination.Paste(pixels, qvxEmptyOptions());
  }
  // Tests read this to tell a stored answer from one computed again.
  int conversions = 0;
};

TEST(ImageTest, ChecksNameTheClassAndOperation) {
  DrawnImage image({4, 4});
  // The image is initialised, so it is the false argument that fails here, with code 8; an
  // uninitialised image gives 1029 as below.
  EXPECT_EQ(Failure([&] { image.CheckInitialised("Resize", false); }),
            (std::pair<uint32_t, std::string>{8, "DrawnImage::Resize"}));
  qvxRawBufferImage empty;
  EXPECT_EQ(Failure([&] { empty.GetBounds(); }),
            (std::pair<uint32_t, std::string>{1029, "qvxRawBufferImage::GetBounds"}));
  alignas(16) unsigned char state[16] = {};  // the base never looks at the state
  EXPECT_EQ(Failure([&] { empty.SaveAnnotation(*reinterpret_cast<qvxAnnotationState*>(state)); }),
            (std::pair<uint32_t, std::string>{
                1036, "this type of image does not support saving annotations"}));
  // Unlike GetBounds, this answers with an empty list on an uninitialised image.
  EXPECT_TRUE(empty.GetAnnotations().empty());
}

TEST(ImageTest, MetadataStoresNoEmptyValuesAndComputesTheRest) {
  DrawnImage image({4, 4});
  image.SetMetadata(qvxImageKey::kTitle, qvxVariant());
  EXPECT_FALSE(image.GetMetadataMap().Contains("qvxImage.Title"));
  image.SetMetadata(qvxImageKey::kLens, qvxVariant(20.0));
  image.SetMetadata(qvxImageKey::kLens, qvxVariant());  // does not remove
  // Keys match regardless of case, and the 20.0 has survived the empty value set after it.
  EXPECT_EQ(image.GetMetadata(qvxPropertyKey("QVXIMAGE.LENS"), {}).ToDouble(), 20.0);
  // Nothing was stored under these three keys: the values come from the class's own overrides. The
  // creator has neither a stored nor a computed value, so it stays empty.
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kBitsPerChannel, {}).ToInt(), 8);
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kNoChannels, {}).ToInt(), 3);
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kDataSize, {}).ToInt64(), 1234);
  EXPECT_TRUE(image.GetMetadata(qvxImageKey::kCreator, {}).IsEmpty());
}

TEST(ImageTest, BackgroundColorIsComputedOnceThroughARawBuffer) {
  DrawnImage image({8, 8});
  const uint32_t packed = qvxColor(200, 210, 220, 8).GetPackedRGB8();
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kBackgroundColor, {}).ToDword(), packed);
  qvxOptions other;
  other["zindex"] = qvxVariant(3);
  // The first lookup keeps its result, and different options do not make it compute again, so the
  // count stays at 1.
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kBackgroundColor, other).ToDword(), packed);
  EXPECT_EQ(image.conversions, 1);

  DrawnImage stored({8, 8});
  // Zero is a value and not an empty variant, so it is stored and no pixels are fetched.
  stored.SetMetadata(qvxImageKey::kBackgroundColor, qvxVariant(0));
  EXPECT_EQ(stored.GetMetadata(qvxImageKey::kBackgroundColor, {}).ToInt(), 0);
  EXPECT_EQ(stored.conversions, 0);
}

TEST(ImageTest, FrontEndsWorkOnTheConvertedPixels) {
  DrawnImage image({6, 6});
  EXPECT_DOUBLE_EQ(image.Variance({}), 0.0);
  qvxRawBufferImage target(3, 3);
  image.CopyFromROI(target, {1, 1}, {});  // one to one, through the converted pixels
  EXPECT_EQ(PixelAt(target, 2, 2), (std::vector<uint32_t>{220, 210, 200}));
  // One conversion for Variance and one for CopyFromROI: converted pixels are not kept between
  // calls.
  EXPECT_EQ(image.conversions, 2);
  qvxRawBufferImage half(3, 3);
  image.ScaleFromROIToROI(half, {0, 0, 6, 6}, {0, 0, 3, 3}, {});
  EXPECT_EQ(PixelAt(half, 1, 1), (std::vector<uint32_t>{220, 210, 200}));
  qvxRawBufferView view =
      image.GetCompatibleRawBuffer({{kRgb24PixelFormat, kRgb24PixelFormat}}, {});
  ASSERT_TRUE(view.converted);
  // The view is RGB, so the samples come in the opposite order to the BGR ones above.
  EXPECT_EQ(PixelAt(view.Get(), 5, 5), (std::vector<uint32_t>{200, 210, 220}));
  EXPECT_EQ(view.Get().GetPixelFormat().row_alignment, 0u);
}

TEST(ImageTest, SubImagesAreOwnedAndReplacedByName) {
  DrawnImage image({4, 4});
  image.AddSubImage(qvxImageKey::kLabelImage, std::make_unique<qvxRawBufferImage>(2, 2));
  // The same name in other letter case, so the 3 by 3 image takes the place of the 2 by 2 one.
  image.AddSubImage(qvxPropertyKey("qvximage.labelimage"),
                    std::make_unique<qvxRawBufferImage>(3, 3));
  ASSERT_NE(image.SubImage(qvxImageKey::kLabelImage), nullptr);
  EXPECT_EQ(image.SubImage(qvxImageKey::kLabelImage)->GetPixelSize(), (qvxSize{3, 3}));
  EXPECT_EQ(image.SubImage(qvxImageKey::kSlideImage), nullptr);
  // Closing drops the sub-images, but this image stays initialised.
  image.Close();
  EXPECT_EQ(image.SubImage(qvxImageKey::kLabelImage), nullptr);
  EXPECT_TRUE(image.IsInitialised());
}

TEST(ImageTest, PixelAndPhysicalCoordinatesConvertAboutTheCentre) {
  DrawnImage image({3000, 3000});
  image.SetPhysicalBounds({-1500000, -1500000, 1500000, 1500000});
  // A pixel spans 3000000 / 3000 = 1000 nm, so 1500 * 1000 - 1500000 = 0. A size is scaled without
  // the offset, which turns 3 into 3000.
  EXPECT_EQ(image.PixelToPhysical({1500, 1500}), (qvxPoint{0, 0}));
  EXPECT_EQ(image.PixelToPhysical({0, 0}), (qvxPoint{-1500000, -1500000}));
  EXPECT_EQ(image.PixelToPhysicalSize({3, 10}), (qvxSize{3000, 10000}));
  image.SetMetadata(qvxImageKey::kLens, qvxVariant(40.0f));
  const qvxPhysicalInfo info = image.GetPhysicalInfo();
  EXPECT_EQ(info.centre_x, 0);
  EXPECT_FLOAT_EQ(info.nm_per_pixel_x, 1000.0f);
  EXPECT_FLOAT_EQ(info.lens, 40.0f);
}

TEST(ImageTest, PixelDimensionsAreCheckedAndComeWidthFirst) {
  DrawnImage image({6, 4});
  int32_t width = 0;
  int32_t height = 0;
  image.GetPixelDimensions(width, height);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(height, 4);

  qvxRawBufferImage empty;
  // Values no image could have, so that any write before the failure would show.
  width = -1;
  height = -1;
  EXPECT_EQ(Failure([&] { empty.GetPixelDimensions(width, height); }),
            (std::pair<uint32_t, std::string>{1029, "qvxRawBufferImage::GetPixelDimensions"}));
  EXPECT_EQ(width, -1);  // nothing written on failure
  EXPECT_EQ(height, -1);
}

// The smallest rectangle holding every pixel that is not black, and how many there are.
std::pair<qvxRect, int> PaintedArea(const qvxRawBufferImage& image) {
  // Starts inside out, so the first painted pixel sets all four edges. If nothing is painted it
  // stays that way, and only the count of 0 is meaningful.
  qvxRect area{image.GetPixelWidth(), image.GetPixelHeight(), 0, 0};
  int count = 0;
  for (int y = 0; y < image.GetPixelHeight(); ++y) {
    for (int x = 0; x < image.GetPixelWidth(); ++x) {
      // Works for three-channel images only, since a pixel with another number of samples never
      // equals this one. It also relies on the canvas starting black and on the drawn colour
      // having no black pixels.
      if (PixelAt(image, x, y) == std::vector<uint32_t>{0, 0, 0}) continue;
      area = {std::min(area.left, x), std::min(area.top, y), std::max(area.right, x + 1),
              std::max(area.bottom, y + 1)};
      ++count;
    }
  }
  return {area, count};
}

TEST(ImageTest, ImagesAreDrawnWhereTheirPhysicalBoundsFall) {
  // The canvas: ten pixels of 1000 nm each way, its top-left corner at the origin.
  const qvxRect canvas_bounds{0, 0, 10000, 10000};
  // An edge lands at its physical value divided by 1000: 2500 becomes 2.5 and rounds to 3, and
  // 4500 becomes 5. Bounds from -1000 to 2000 give -1 to 2, of which 0 to 2 is on the canvas.
  const struct {
    qvxSize size;
    qvxRect bounds;
    qvxRect painted;
  } cases[] = {
      {{2, 2}, {3000, 4000, 5000, 6000}, {3, 4, 5, 6}},
      // Twice the pixels over the same ground: scaled down into the same place.
      {{4, 4}, {3000, 4000, 5000, 6000}, {3, 4, 5, 6}},
      {{1, 1}, {3000, 4000, 5000, 6000}, {3, 4, 5, 6}},
      // Half-pixel edges round away from zero.
      {{2, 1}, {2500, 0, 4500, 1000}, {3, 0, 5, 1}},
      // Partly off the canvas: only the part on it is drawn.
      {{3, 3}, {-1000, -1000, 2000, 2000}, {0, 0, 2, 2}},
      {{3, 3}, {8000, 8000, 11000, 11000}, {8, 8, 10, 10}},
  };
  for (const auto& c : cases) {
    DrawnImage image(c.size);
    image.SetPhysicalBounds(c.bounds);
    qvxRawBufferImage canvas(10, 10);
    canvas.SetPhysicalBounds(canvas_bounds);
    image.CopyImageToImagePhysicalROI(canvas, {});
    const auto [area, count] = PaintedArea(canvas);
    EXPECT_EQ(area, c.painted) << c.bounds.left << " " << c.bounds.top;
    // The rectangle alone would hide gaps, so the number of painted pixels must fill it.
    EXPECT_EQ(count, c.painted.Width() * c.painted.Height()) << c.bounds.left;
    EXPECT_EQ(PixelAt(canvas, c.painted.left, c.painted.top),
              (std::vector<uint32_t>{220, 210, 200}));
  }
}

TEST(ImageTest, DrawingByPhysicalBoundsNeedsBothImagesReady) {
  DrawnImage image({2, 2});
  image.SetPhysicalBounds({0, 0, 2000, 2000});
  qvxRawBufferImage unready;
  // A destination that isn't ready is a bad parameter, code 8, under the source's class name; a
  // source that isn't ready reports 1029 under its own.
  EXPECT_EQ(Failure([&] { image.CopyImageToImagePhysicalROI(unready, {}); }),
            (std::pair<uint32_t, std::string>{8, "DrawnImage::CopyImageToImagePhysicalROI"}));
  qvxRawBufferImage canvas(4, 4);
  canvas.SetPhysicalBounds({0, 0, 4000, 4000});
  EXPECT_EQ(
      Failure([&] { unready.CopyImageToImagePhysicalROI(canvas, {}); }),
      (std::pair<uint32_t, std::string>{1029, "qvxRawBufferImage::CopyImageToImagePhysicalROI"}));
  // A canvas without physical bounds has no place for the image: refused, nothing drawn.
  qvxRawBufferImage unplaced(4, 4);
  EXPECT_EQ(Failure([&] { image.CopyImageToImagePhysicalROI(unplaced, {}); }),
            (std::pair<uint32_t, std::string>{8, "PhysicalToPixel"}));
  EXPECT_EQ(PaintedArea(unplaced).second, 0);
  // All the refusals come before any pixels are fetched.
  EXPECT_EQ(image.conversions, 0);
}

// Bounds that span most of the physical range, as a damaged file can give: a pixel whose point
// lies beyond the range fails rather than saturating, which would move the drawn picture.
TEST(ImageTest, PixelsWithoutAPhysicalPointFail) {
  DrawnImage image({1000, 1000});
  image.SetPhysicalBounds({-2000000000, -2000000000, 2000000000, 2000000000});
  // A pixel spans 4000000 nm, so pixel 1000 lands on 2000000000, just within the 32-bit range.
  // Pixel 1100 would need 2400000000 and pixel -100 the same below zero.
  EXPECT_EQ(image.PixelToPhysical({1000, 1000}), (qvxPoint{2000000000, 2000000000}));
  for (const qvxPoint pixel : {qvxPoint{1100, 500}, qvxPoint{500, -100}, qvxPoint{-2000000, 0}}) {
    EXPECT_EQ(Failure([&] { image.PixelToPhysical(pixel); }).first, qvxErrorCode::kInvalidParameter)
        << pixel.x << "," << pixel.y;
  }
  // The offset alone overflows, though the sum would fit: no saturated answer either.
  image.SetPhysicalBounds({-2147483000, 0, -2000000000, 10});
  // A pixel spans 147483 nm here, so the offset is 20000 * 147483 = 2949660000, too large for 32
  // bits, while adding the left edge would give 802177000, which fits.
  EXPECT_EQ(Failure([&] {
              image.PixelToPhysical({20000, 0});
            }).first,
            qvxErrorCode::kInvalidParameter);
}

TEST(ImageTest, FocalPlanesAreSortedUniqueAndChosenByOption) {
  DrawnImage image({1, 1});
  for (int z : {3000, -1000, 1000, 1000, 0, 5000, 2000}) image.AddPlane(z);
  EXPECT_EQ(image.GetPlanes(), (std::vector<int32_t>{-1000, 0, 1000, 2000, 3000, 5000}));
  EXPECT_EQ(image.GetRequestedPhysicalZ({}), 0);
  qvxOptions options;
  // There are six planes, so index 7 names none and the plane at 0 is used, as with no option at
  // all.
  options["zindex"] = qvxVariant(7);
  EXPECT_EQ(image.GetRequestedPhysicalZ(options), 0);
  options["zindex"] = qvxVariant(4);
  EXPECT_EQ(image.GetRequestedPhysicalZ(options), 3000);
  // A physical height wins over the index still set above, and is returned as given although no
  // plane lies at -2000.
  options["physicalz"] = qvxVariant(-2000);
  EXPECT_EQ(image.GetRequestedPhysicalZ(options), -2000);

  DrawnImage pair({1, 1});
  pair.AddPlane(1000);
  pair.AddPlane(-1000);
  // Both planes are equally far from zero. The answer is an index, not a height: -1000 sorts first
  // although it was added second.
  EXPECT_EQ(pair.GetPlaneNearestZero(), 0);
}

}  // namespace
