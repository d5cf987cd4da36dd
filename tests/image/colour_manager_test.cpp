/*
 * Checks how a colour manager picks a scanner profile, refuses work without one, converts pixels
 * and reuses its transform. An input profile is set from ICC bytes first, then a scanner profile
 * is selected by maker and model, and only then are pixels converted, directly or by pasting an
 * image that carries the manager. The reference results come from calling Little CMS on the same
 * pixels. Refusals are compared as pairs of error code and text.
 */
#include "image/colour_manager.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <random>

#include "image/image_fixtures.h"
#include "image/property_keys.h"

namespace {

// An RGB profile of gamma 2.2 on the sRGB primaries, as a scanner's profile might be.
std::vector<uint8_t> GammaProfile() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  // One curve serves all three channels, so it is freed once, after the profile has been closed.
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // Without a buffer this call just reports the number of bytes needed; the second call fills a
  // vector of that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(gamma);
  return bytes;
}

// Case is ignored, an empty maker is accepted, and "t5501-xr" shows that extra characters after
// the model do no harm, while the shorter "T550" matches nothing. No input profile is set here, so
// the selection returns false, yet the name is still recorded.
TEST(ColourManagerTest, ChoosesTheScannerProfileByMakerAndModel) {
  struct Case {
    const char* maker;
    const char* model;
    const char* name;
  };
  for (const Case& c : {Case{"KESTRAVIA", "t5501-xr", "QVX-KB.icm"},
                        Case{"", "T5504", "QVX-KC.icm"}, Case{"kestravia", "T5502", "QVX-KA.icm"},
                        Case{"Other", "T5501", ""}, Case{"", "T550", ""}}) {
    // A new manager for each row keeps a name chosen earlier from showing up in the rows that
    // expect none.
    qvxColourManager manager;
    EXPECT_FALSE(manager.SelectScannerProfile(c.maker, c.model));
    EXPECT_EQ(manager.GetProfileName(), c.name);
  }
}

TEST(ColourManagerTest, WithoutAProfileNothingConverts) {
  qvxColourManager manager;
  qvxRawBufferImage a(4, 4), b(4, 4);
  EXPECT_EQ(
      Failure([&] { manager.TransformColours(a, b, a.GetBounds()); }),
      (std::pair<uint32_t, std::string>{1043, "Cannot transform image with no colour profile"}));
  EXPECT_EQ(Failure([&] { a.SetColourProfile(&manager); }),
            (std::pair<uint32_t, std::string>{1043, "No profile has been loaded"}));
  // The refused call must leave no trace: the profile name is not written to the image's metadata.
  EXPECT_FALSE(a.GetMetadataMap().Contains(qvxImageKey::kColourProfile.GetText()));
  const std::vector<uint8_t> junk(200, 7);
  EXPECT_EQ(Failure([&] { manager.SetInputProfile(junk); }).first, 8u);
}

// Our conversion of each layout equals the colour library's own transform of the same pixels.
TEST(ColourManagerTest, ConvertsAsTheColourLibraryDoes) {
  const std::vector<uint8_t> icc = GammaProfile();
  qvxColourManager manager;
  manager.SetInputProfile(icc);
  ASSERT_TRUE(manager.SelectScannerProfile("Kestravia", "T5505"));
  struct Case {
    qvxPixelFormat format;
    cmsUInt32Number type;
  };
  // Each library type has to describe the same depth and channel order as the format beside it, or
  // the reference would read the samples differently.
  for (const Case& c :
       {Case{qvxPixelFormat(8, 3, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kRgb), TYPE_RGB_8},
        Case{qvxPixelFormat(8, 3, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kBgr), TYPE_BGR_8},
        Case{qvxPixelFormat(16, 3, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kRgb), TYPE_RGB_16},
        Case{qvxPixelFormat(16, 3, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kBgr),
             TYPE_BGR_16}}) {
    // An odd width forces padding: 37 pixels of 3 bytes make 111 bytes, which an alignment of 4
    // rounds up to 112. That is why the library is called row by row below, with the address of
    // each row's first pixel.
    const qvxSize size{37, 11};
    qvxRawBufferImage source(size, c.format), ours(size, c.format);
    // The fixed seed gives the same pixels on every run.
    std::mt19937 random(5);
    // Largest sample of the format, used as a mask: 255 for 8 bits, 65535 for 16.
    const uint32_t top = (1u << c.format.bits_per_channel) - 1;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const auto sample = [&] { return static_cast<uint32_t>(random()) & top; };
        SetPixel(source, x, y, {sample(), sample(), sample()});
      }
    }
    manager.TransformColours(source, ours, source.GetBounds());
    cmsHPROFILE input = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    cmsHPROFILE output = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(input, c.type, output, c.type, INTENT_PERCEPTUAL, 0);
    qvxRawBufferImage theirs(size, c.format);
    for (int y = 0; y < size.height; ++y) {
      cmsDoTransform(transform, source.GetPixelAddress({0, y}), theirs.GetPixelAddress({0, y}),
                     static_cast<cmsUInt32Number>(size.width));
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(input);
    cmsCloseProfile(output);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        ASSERT_EQ(PixelAt(ours, x, y), PixelAt(theirs, x, y)) << x << "," << y;
      }
    }
    // Guards against a conversion that changes nothing, which could otherwise agree with the
    // reference unnoticed.
    EXPECT_NE(PixelAt(ours, 3, 3), PixelAt(source, 3, 3));
    // Pasting a source that carries the manager converts the same way.
    source.AttachColourManager(&manager);
    qvxRawBufferImage pasted(size, c.format);
    pasted.Paste(source, qvxEmptyOptions());
    EXPECT_EQ(PixelAt(pasted, 5, 7), PixelAt(theirs, 5, 7));
    EXPECT_EQ(PixelAt(pasted, 36, 10), PixelAt(theirs, 36, 10));
  }
  // With a profile selected the same call that was refused earlier succeeds and stores the
  // profile's name in the metadata.
  qvxRawBufferImage image(4, 4);
  image.SetColourProfile(&manager);
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kColourProfile, {}).ToString(), "QVX-KD.icm");
}

// Reuse shows as the same address being returned for the same pair of formats. A pair that cannot
// be converted raises 1044, and the manager must still serve other formats afterwards.
TEST(ColourManagerTest, KeepsTheTransformWhileTheFormatsStay) {
  qvxColourManager manager;
  manager.SetInputProfile(GammaProfile());
  // Once an input profile is set, the selection succeeds even with neither maker nor model.
  ASSERT_TRUE(manager.SelectScannerProfile("", ""));
  const qvxPixelFormat bgr = kDefaultPixelFormat, rgb = kRgb24PixelFormat;
  const auto* first = &manager.CreateColourTransform(bgr, bgr);
  EXPECT_EQ(&manager.CreateColourTransform(bgr, bgr), first);
  const qvxPixelFormat odd(1, 1, qvxPacking::kBits, 4, qvxChannelOrder::kGrey);
  EXPECT_EQ(Failure([&] { manager.CreateColourTransform(bgr, odd); }),
            (std::pair<uint32_t, std::string>{1044, "Failed to create colour transform"}));
  EXPECT_NO_THROW(manager.CreateColourTransform(bgr, rgb));
}

}  // namespace
