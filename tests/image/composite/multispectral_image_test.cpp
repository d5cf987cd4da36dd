/*
 * Checks how an image made of separate channel images is drawn, and how its metadata is merged.
 * ChannelSet takes ownership of the channels and passes drawing to its base class, which weights,
 * shifts and combines them into the destination rectangle. Solid tiles write the source rectangle
 * and options they receive into a log, so a test can look at what a channel was asked for as well
 * as at the pixels. The last tests cover the wrapper that colours one image by its wavelength.
 */
#include "image/composite/multispectral_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "image/composite/single_wavelength_image.h"
#include "image/composite/solid_tile.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"

namespace {

// Centred on the origin; 100000 units over 200 pixels make 500 units per pixel, the scale behind
// the shifts worked out in the tests.
constexpr qvxRect kSlide{-50000, -25000, 50000, 25000};  // 0.5 um per pixel at 200 x 100

// The smallest concrete set. Its constructor takes the channels and sets size, state and bounds,
// so it can be drawn at once. The size of 200 x 100 has to go with kSlide, since the two together
// give the physical size of a pixel.
class ChannelSet : public qvxMultiSpectralImage {
 public:
  explicit ChannelSet(std::vector<std::unique_ptr<qvxImage>> channels) {
    sub_images_ = std::move(channels);
    SetPixelSize({200, 100});
    SetInitialised();
    SetPhysicalBounds(kSlide);
  }
  uint64_t GetDataSize() const override { return 0; }
  std::string_view GetClassName() const override { return "ChannelSet"; }
  qvxPixelFormat GetPixelFormat() const override { return kDefaultPixelFormat; }
  int32_t GetBitsPerChannel() const override { return 8; }
};

// A mode of 0 writes no metadata at all, so such a channel stands for one without an illumination
// mode. By default it has the same size and place as the set and is therefore not shifted.
std::unique_ptr<SolidTile> Channel(uint8_t grey, int id, TileLog* log, int mode = 0,
                                   qvxRect bounds = kSlide) {
  auto tile = Tile({200, 100}, grey, id, log);
  tile->SetPhysicalBounds(bounds);
  if (mode != 0) tile->SetMetadata(qvxImageKey::kIlluminationMode, mode);
  return tile;
}

qvxOptions Options(std::vector<std::pair<const char*, qvxVariant>> entries) {
  qvxOptions options;
  for (auto& [key, value] : entries) options[key] = value;
  return options;
}

TEST(MultiSpectralImageTest, WeightTablesScaleAndClampEachDepth) {
  qvxRawBufferImage bytes({256, 1},
                          qvxPixelFormat(8, 1, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kGrey));
  for (int i = 0; i < 256; ++i) SetPixel(bytes, i, 0, {static_cast<uint32_t>(i)});
  // Copied before the first call, because the weighting changes the image in place.
  qvxRawBufferImage halved = bytes;
  qvxMultiSpectralImage::ApplySubImageLUT(bytes, 2.0f);
  qvxMultiSpectralImage::ApplySubImageLUT(halved, 0.5f);
  for (uint32_t i : {0u, 1u, 100u, 127u, 128u, 255u}) {
    EXPECT_EQ(PixelAt(bytes, i, 0)[0], std::min(2 * i, 255u));
    EXPECT_EQ(PixelAt(halved, i, 0)[0], i / 2);
  }
  qvxRawBufferImage words(
      {3, 1}, qvxPixelFormat(12, 1, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kGrey));
  SetPixel(words, 0, 0, {3000});
  SetPixel(words, 1, 0, {4095});
  // Above the 12-bit maximum of 4095, though two bytes can hold it; such a sample comes out as 0.
  SetPixel(words, 2, 0, {5000});
  qvxMultiSpectralImage::ApplySubImageLUT(words, 1.25f);
  EXPECT_EQ(PixelAt(words, 0, 0)[0], 3750u);
  EXPECT_EQ(PixelAt(words, 1, 0)[0], 4095u);
  EXPECT_EQ(PixelAt(words, 2, 0)[0], 0u);
}

// Channels of the same illumination mode combine by maximum: 60, 120 and 200 give 200, or 120 once
// the third has weight 0. A weight of 0.5 turns 60 into 30. If the modes differ, the second group
// is overlaid on the first; if the channels left share a mode, as 7 and 7 do, the maximum applies
// again. With every weight at 0 the rectangle becomes 0 instead of keeping its old 9.
TEST(MultiSpectralImageTest, SelectedChannelsCombineByMaximumAndOverlay) {
  struct Case {
    qvxOptions options;
    std::vector<int> modes;
    uint32_t expected;
  };
  // Taken from Overlay itself, so the blending formula is not repeated here.
  const uint32_t over = [] {
    qvxRawBufferImage base(1, 1), top(1, 1);
    base.Cls(qvxColor(60, 60, 60, 8));
    top.Cls(qvxColor(200, 200, 200, 8));
    base.Overlay(top, {});
    return PixelAt(base, 0, 0)[0];
  }();
  for (const Case& c :
       {Case{{}, {0, 0, 0}, 200}, Case{Options({{"subimage2", 0}}), {0, 0, 0}, 120},
        Case{Options({{"subimage0", 0.5}, {"subimage1", 0}, {"subimage2", 0}}), {0, 0, 0}, 30},
        Case{Options({{"subimage0", 0}, {"subimage1", 0}, {"subimage2", 0}}), {0, 0, 0}, 0},
        Case{Options({{"subimage1", 0}}), {0, 0, 7}, over},
        Case{Options({{"subimage0", 0}}), {0, 7, 7}, 200}}) {
    std::vector<std::unique_ptr<qvxImage>> channels;
    channels.push_back(Channel(60, 0, nullptr, c.modes[0]));
    channels.push_back(Channel(120, 1, nullptr, c.modes[1]));
    channels.push_back(Channel(200, 2, nullptr, c.modes[2]));
    ChannelSet set(std::move(channels));
    qvxRawBufferImage destination(40, 20);
    destination.Cls(qvxColor(9, 9, 9, 8));
    // A quarter-size drawing into columns 10 to 29 and rows 5 to 14. The channels are uniform, so
    // the scaling cannot alter the values.
    set.ScaleFromROIToROI(destination, {0, 0, 80, 40}, {10, 5, 30, 15}, c.options);
    EXPECT_EQ(PixelAt(destination, 20, 10)[0], c.expected);
    EXPECT_EQ(PixelAt(destination, 5, 10)[0], 9u);  // outside the rectangle
  }
}

TEST(MultiSpectralImageTest, ShiftsChannelsByTheirPhysicalCentre) {
  TileLog log;
  std::vector<std::unique_ptr<qvxImage>> channels;
  // The centre of these bounds lies 1000 units to the right of the set's centre, which is 2 pixels
  // at 500 units each. The set's column 50 is therefore this channel's column 48, and the rows are
  // unchanged.
  channels.push_back(Channel(10, 0, &log, 0, {-49000, -25000, 51000, 25000}));
  // No physical extent: no place to compare, so no shift.
  channels.push_back(Channel(20, 1, &log, 0, {0, 0, 0, 0}));
  ChannelSet set(std::move(channels));
  qvxRawBufferImage destination(50, 50);
  set.ScaleFromROIToROI(destination, {50, 20, 100, 70}, destination.GetBounds(), {});
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].source, (qvxRect{48, 20, 98, 70}));
  EXPECT_EQ(log[1].source, (qvxRect{50, 20, 100, 70}));
}

// A channel larger than the view and placed 3 pixels left of and 2 above it is read where its
// physical bounds put it; windows of every parity and offset are then crops of the whole.
TEST(MultiSpectralImageTest, WindowsOfEveryParityAndOffsetAreCropsOfTheWhole) {
  const Picture first = TissuePicture(200, 100, 3, 21);
  const Picture second = TissuePicture(210, 104, 3, 22);
  std::vector<std::unique_ptr<qvxImage>> channels;
  auto placed = [&channels](const Picture& picture, qvxRect bounds) {
    auto image = std::make_unique<qvxRawBufferImage>(ImageOf(picture));
    image->SetPhysicalBounds(bounds);
    channels.push_back(std::move(image));
  };
  placed(first, kSlide);
  // 1500 units are 3 pixels and 1000 units are 2, which matches the crop offset used below. The
  // far edges follow from 210 x 104 pixels at the same 500 units, so the channel has the set's
  // scale.
  placed(second, {kSlide.left - 1500, kSlide.top - 1000, kSlide.left - 1500 + 210 * 500,
                  kSlide.top - 1000 + 104 * 500});
  ChannelSet set(std::move(channels));
  // The output has the size of the source window, so nothing is resampled and pixels can be
  // compared exactly.
  const auto render = [&set](qvxRect source) {
    qvxRawBufferImage out(
        {static_cast<int32_t>(source.Width()), static_cast<int32_t>(source.Height())},
        kDefaultPixelFormat);
    set.ScaleFromROIToROI(out, source, out.GetBounds(), {});
    return PictureOf(out);
  };
  const Picture whole = render(set.GetBounds());
  // Built without the set: the sample-wise maximum of the first picture and the part of the second
  // that lies under the view. Once the whole image matches this, it can serve as the reference for
  // the windows.
  Picture expected = first;
  const Picture under = Crop(second, 3, 2, 200, 100);
  for (size_t i = 0; i < expected.samples.size(); ++i) {
    expected.samples[i] = std::max(expected.samples[i], under.samples[i]);
  }
  EXPECT_EQ(whole, expected);
  for (const qvxSize size :
       {qvxSize{61, 37}, qvxSize{64, 64}, qvxSize{65, 64}, qvxSize{1, 1}, qvxSize{2, 3}}) {
    // The last position makes the 65 x 64 window end exactly at the right and bottom edges, since
    // 135 + 65 = 200 and 36 + 64 = 100.
    for (const qvxPoint at :
         {qvxPoint{0, 0}, qvxPoint{1, 1}, qvxPoint{31, 17}, qvxPoint{135, 36}}) {
      SCOPED_TRACE(testing::Message()
                   << size.width << " x " << size.height << " at (" << at.x << ", " << at.y << ")");
      EXPECT_EQ(render({at.x, at.y, at.x + size.width, at.y + size.height}),
                Crop(whole, at.x, at.y, size.width, size.height));
    }
  }
}

// The set's own 450 takes precedence over the general 700 in the options and reaches channel 0.
// Channel 1 is addressed by its filter set name and gets 520. Channel 2 is addressed by index with
// 0, which removes the wavelength from its options altogether.
TEST(MultiSpectralImageTest, EachChannelReceivesItsWavelength) {
  TileLog log;
  std::vector<std::unique_ptr<qvxImage>> channels;
  for (int i = 0; i < 3; ++i) channels.push_back(Channel(10, i, &log));
  channels[1]->SetMetadata(qvxImageKey::kFilterSetName, "FITC");
  ChannelSet set(std::move(channels));
  set.SetWavelength(450);
  qvxRawBufferImage destination(20, 10);
  set.ScaleFromROIToROI(
      destination, set.GetBounds(), destination.GetBounds(),
      Options(
          {{"wavelength", 700}, {"subimagewavelength(FITC)", 520}, {"subimagewavelength2", 0}}));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].options.Get("wavelength").ToFloat(), 450);
  EXPECT_EQ(log[1].options.Get("wavelength").ToFloat(), 520);
  EXPECT_FALSE(log[2].options.Contains("wavelength"));
}

// Backgrounds merge as the pixels do: the first two channels share a mode, so each component takes
// its maximum, giving 20, 200, 30, and the third, of mode 5, is overlaid on that. Focus times are
// added, 10 + 5 = 15, with nothing from the channel that has none. Filter names are joined without
// repeats.
TEST(MultiSpectralImageTest, MetadataCombinesOrPicksTheChannels) {
  std::vector<std::unique_ptr<qvxImage>> channels;
  const std::vector<std::pair<qvxColor, int>> backgrounds = {
      {qvxColor(10, 200, 30, 8), 0}, {qvxColor(20, 100, 30, 8), 0}, {qvxColor(90, 0, 0, 8), 5}};
  const char* names[] = {"A", "B", "A"};
  for (int i = 0; i < 3; ++i) {
    auto channel = Channel(0, i, nullptr, backgrounds[i].second);
    channel->SetMetadata(qvxImageKey::kBackgroundColor, backgrounds[i].first.GetPackedRGB8());
    channel->SetMetadata(qvxImageKey::kFilterSetName, names[i]);
    if (i != 1) channel->SetMetadata(qvxImageKey::kFocusTime, i == 0 ? 10 : 5);
    channels.push_back(std::move(channel));
  }
  ChannelSet set(std::move(channels));
  EXPECT_EQ(set.GetMetadata(qvxImageKey::kBackgroundColor, Options({{"subimage2", 0}})).ToDword(),
            qvxColor(20, 200, 30, 8).GetPackedRGB8());
  qvxColor blended(20, 200, 30, 8);
  blended.Overlay(qvxColor(90, 0, 0, 8));
  EXPECT_EQ(set.GetMetadata(qvxImageKey::kBackgroundColor, {}).ToDword(), blended.GetPackedRGB8());
  EXPECT_EQ(
      set.GetMetadata(qvxImageKey::kBackgroundColor, Options({{"subimage0", 0}, {"subimage1", 0}}))
          .ToDword(),
      qvxColor(90, 0, 0, 8).GetPackedRGB8());
  EXPECT_EQ(set.GetMetadata(qvxImageKey::kFocusTime, {}).ToInt(), 15);
  EXPECT_EQ(set.GetMetadata(qvxImageKey::kFilterSetName, {}).ToString(), "A & B");
  // With a "SubImage" index the key picks one channel instead of the merged value. Indexes outside
  // the set give an empty text, and SubImage gives null for all three, even for index 1, whose
  // name was found.
  qvxPropertyKey second = qvxImageKey::kFilterSetName;
  for (auto [index, name] : {std::pair{1, "B"}, {3, ""}, {-1, ""}}) {
    second.SetAttribute("SubImage", index);
    EXPECT_EQ(set.GetMetadata(second, {}).ToString(), name);
    EXPECT_EQ(set.SubImage(second), nullptr);
  }
}

// The single-channel source offers one grey layout with any row alignment as its maximum; the tile
// offers two, BGR before RGB. Size comes from the wrapped image and wavelength from the
// constructor.
TEST(SingleWavelengthImageTest, OffersItsChannelLayouts) {
  auto grey = std::make_unique<qvxRawBufferImage>(
      qvxSize{4, 4}, qvxPixelFormat(8, 1, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kGrey));
  grey->SetPhysicalBounds({0, 0, 400, 400});
  qvxSingleWavelengthImage one(std::move(grey), 500);
  ASSERT_EQ(one.GetCompatiblePixelFormats().size(), 1u);
  EXPECT_EQ(
      one.GetCompatiblePixelFormats()[0].maximum,
      qvxPixelFormat(8, 1, qvxPacking::kWholeBytes, kAnyRowAlignment, qvxChannelOrder::kGrey));
  qvxSingleWavelengthImage three(Channel(1, 0, nullptr), 500);
  const qvxPixelFormatRanges ranges = three.GetCompatiblePixelFormats();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].minimum.channel_order, qvxChannelOrder::kBgr);
  EXPECT_EQ(ranges[1].minimum.channel_order, qvxChannelOrder::kRgb);
  EXPECT_EQ(three.GetPixelSize(), (qvxSize{200, 100}));
  EXPECT_EQ(three.GetWavelength(), 500);
}

TEST(SingleWavelengthImageTest, ColoursOnlyTheDestinationRectangle) {
  const Picture picture = NoisePicture(60, 40);
  // No option means the image's own 530 is used, 610 replaces it, and 0 counts as a given value
  // rather than a missing one.
  for (const qvxVariant& wavelength : {qvxVariant(), qvxVariant(610.0f), qvxVariant(0)}) {
    auto source = std::make_unique<qvxRawBufferImage>(ImageOf(picture));
    source->SetPhysicalBounds({0, 0, 6000, 4000});
    qvxSingleWavelengthImage image(std::move(source), 530);
    // Noise in the destination makes any change outside the rectangle visible. The expected image
    // is copied from it before either is drawn on.
    qvxRawBufferImage destination = ImageOf(NoisePicture(60, 40, 3, 9));
    qvxRawBufferImage expected = destination;
    const qvxRect rect{10, 5, 40, 30};
    qvxOptions options;
    if (wavelength.HasValue()) options["wavelength"] = wavelength;
    image.ScaleFromROIToROI(destination, rect, rect, options);
    // The source draws as it does on its own; then only the rectangle is recoloured.
    ImageOf(picture).ScaleFromROIToROI(expected, rect, rect, options);
    // The second argument remains the image's own 530 even when the options ask for another
    // wavelength.
    expected.ColourByWavelength(wavelength.HasValue() ? wavelength.ToFloat() : 530.0f, 530, rect);
    EXPECT_EQ(PictureOf(destination), PictureOf(expected));
  }
}

}  // namespace
