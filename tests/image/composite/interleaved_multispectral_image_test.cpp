/*
 * Checks the image that keeps several wavelengths as the channels of one stored image and mixes
 * them into RGB when drawn. A test hands SetImage a stored image with one filter set per channel,
 * draws it through ScaleFromROIToROI or calls MixFilterSets directly, and reads back single
 * pixels. Weights reach the mixing through options named "subimage" plus the channel's index.
 */
#include "image/composite/interleaved_multispectral_image.h"

#include <gtest/gtest.h>

#include "image/image_fixtures.h"
#include "image/property_keys.h"

namespace {

// One uniform colour, so it does not matter which source pixel a destination pixel is taken from.
std::unique_ptr<qvxImage> Stored(uint8_t red, uint8_t green, uint8_t blue) {
  auto image = std::make_unique<qvxRawBufferImage>(qvxSize{8, 6}, kRgb24PixelFormat);
  image->Cls(qvxColor(red, green, blue, 8));
  image->SetPhysicalBounds({0, 0, 800, 600});
  return image;
}

qvxFilterSet Filter(const char* name, float r, float g, float b) { return {name, r, g, b, 0, 0}; }

// Each stored sample is multiplied by its filter's colour and its weight, 1 if none is given, and
// the products are added up and clipped at 255. With weights of 2 on channels 0 and 2, 200, 100
// and 50 become 400, 100 and 100, and the 400 is cut to 255. Two red filters add 200 and 100, also
// cut to 255. The result is rounded: 3 x 0.5 = 1.5 gives 2.
TEST(InterleavedMultiSpectralImageTest, MixesTheFilterColoursByIntensityAndWeight) {
  struct Case {
    std::vector<qvxFilterSet> filters;
    std::array<uint8_t, 3> stored;
    std::vector<std::pair<const char*, double>> weights;
    std::vector<uint32_t> expected;  // red, green, blue
  };
  const auto red = Filter("R", 1, 0, 0), green = Filter("G", 0, 1, 0), blue = Filter("B", 0, 0, 1);
  const auto none = Filter("-", 0, 0, 0);
  for (const Case& c : {
           Case{{red, green, blue}, {200, 100, 50}, {}, {200, 100, 50}},
           Case{{Filter("G", 0, 1, 0), none, none}, {200, 100, 50}, {}, {0, 200, 0}},
           Case{{red, green, blue}, {200, 100, 50}, {{"subimage2", 0}}, {200, 100, 0}},
           Case{{red, green, blue},
                {200, 100, 50},
                {{"subimage2", 2.0}, {"subimage0", 2.0}},
                {255, 100, 100}},
           Case{{red, red, none}, {200, 100, 50}, {}, {255, 0, 0}},
           Case{{Filter("H", 0.5, 0, 0), none, none}, {3, 0, 0}, {}, {2, 0, 0}},
       }) {
    qvxInterleavedMultiSpectralImage image;
    image.SetImage(Stored(c.stored[0], c.stored[1], c.stored[2]), c.filters);
    qvxOptions options;
    for (auto [key, value] : c.weights) options[key] = value;
    qvxRawBufferImage destination({8, 6}, kRgb24PixelFormat);
    image.ScaleFromROIToROI(destination, image.GetBounds(), destination.GetBounds(), options);
    EXPECT_EQ(PixelAt(destination, 3, 3), c.expected);
  }
}

// The rectangle covers columns 0 to 3. Inside it the old red of 90 is replaced, not added to;
// column 6 lies outside and keeps it.
TEST(InterleavedMultiSpectralImageTest, MixesOnlyTheDestinationRectangle) {
  qvxInterleavedMultiSpectralImage image;
  image.SetImage(Stored(100, 0, 0),
                 {Filter("G", 0, 1, 0), Filter("x", 0, 0, 0), Filter("y", 0, 0, 0)});
  qvxRawBufferImage destination({8, 6}, kRgb24PixelFormat);
  destination.Cls(qvxColor(90, 0, 0, 8));
  image.ScaleFromROIToROI(destination, {0, 0, 4, 6}, {0, 0, 4, 6}, {});
  EXPECT_EQ(PixelAt(destination, 1, 1), (std::vector<uint32_t>{0, 100, 0}));
  EXPECT_EQ(PixelAt(destination, 6, 1), (std::vector<uint32_t>{90, 0, 0}));
}

TEST(InterleavedMultiSpectralImageTest, RefusesWhatItCannotMix) {
  qvxInterleavedMultiSpectralImage image;
  // Held in a variable to see whether the refused call took it. std::move by itself moves nothing,
  // so the pointer survives as long as SetImage checks the counts before taking ownership.
  std::unique_ptr<qvxImage> stored = Stored(1, 2, 3);
  EXPECT_EQ(Failure([&] { image.SetImage(std::move(stored), {Filter("a", 1, 0, 0)}); }),
            (std::pair<uint32_t, std::string>{
                8,
                "The number of wavelengths provided (1) does not match the number of image "
                "channels (3)"}));
  EXPECT_NE(stored, nullptr);  // still the caller's
  auto two = std::make_unique<qvxRawBufferImage>(
      qvxSize{4, 4}, qvxPixelFormat(8, 2, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kOther));
  two->SetPhysicalBounds({0, 0, 4, 4});
  std::unique_ptr<qvxImage> two_channels = std::move(two);
  // Two filters for two channels satisfy SetImage; the unsupported number is reported when mixing
  // starts.
  image.SetImage(std::move(two_channels), {Filter("a", 1, 0, 0), Filter("b", 0, 1, 0)});
  qvxRawBufferImage destination(4, 4);
  EXPECT_EQ(Failure([&] { image.MixFilterSets(destination, destination.GetBounds(), {}); }),
            (std::pair<uint32_t, std::string>{1028, "Unsupported number of filter sets (2)"}));
  // The image still has two filter sets, yet the error names the bit depth, so the depth is
  // checked before the number of sets.
  qvxRawBufferImage wide({4, 4},
                         qvxPixelFormat(16, 3, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kRgb));
  EXPECT_EQ(Failure([&] { image.MixFilterSets(wide, wide.GetBounds(), {}); }),
            (std::pair<uint32_t, std::string>{1028, "Unsupported bit-depth (16)"}));
}

// The combined name lists each distinct name once, in order of first appearance, whereas the
// number of sub-images still counts both DAPI channels.
TEST(InterleavedMultiSpectralImageTest, NamesItsFilterSets) {
  qvxInterleavedMultiSpectralImage image;
  image.SetImage(Stored(1, 2, 3),
                 {Filter("DAPI", 0, 0, 1), Filter("FITC", 0, 1, 0), Filter("DAPI", 1, 0, 0)});
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kFilterSetName, {}).ToString(), "DAPI & FITC");
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kNoSubImages, {}).ToInt(), 3);
  // The key starts as the lens, but once it carries a "SubImage" index the answer is the name of
  // that filter set. The indexes 3 and -1 lie outside the three sets and give an empty text
  // instead of an error.
  qvxPropertyKey key = qvxImageKey::kLens;
  for (auto [index, name] : {std::pair{1, "FITC"}, {3, ""}, {-1, ""}}) {
    key.SetAttribute("SubImage", index);
    EXPECT_EQ(image.GetMetadata(key, {}).ToString(), name);
  }
}

}  // namespace
