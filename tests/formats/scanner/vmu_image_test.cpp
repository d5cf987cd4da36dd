// Uncompressed layer sets through the C functions: raw layers and map against the pictures they
// were written from, planes, focus points, the blob map and the key files that are no slide.

#include <gtest/gtest.h>

#include "support/jpeg_fixture.h"
#include "support/scratch_folder.h"
#include "support/slide_host.h"

namespace {

using slide_host::AsText;
using slide_host::Slide;

// Writes three raw layers, a raw map and a key file to a scratch folder, opens the slide through
// the host's Slide helper and compares the results with the pictures in memory. Raw samples lose
// nothing, so regions must match exactly; the JPEG macro picture is compared by PSNR. The size is
// repeated as text in KeyFile, and the two must change together.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// Gives the key text that matches the files SetUp writes: 24 bits a pixel make each layer 96 x 64
// x 3 = 18432 bytes. Two focus points are counted but keys exist for point 1 alone, which the
// metadata test relies on.
std::string KeyFile(const std::string& extra = "") {
  return "[Uncompressed Virtual Microscope Specimen]\n"
         "NoLayers=3\nLayerSpacing=500\nBitsPerPixel=24\nPixelWidth=96\nPixelHeight=64\n"
         "ImageFile(-1)=below.raw\nImageFile(0)=middle.raw\nImageFile(1)=above.raw\n"
         "MapFile=map.raw\nMapScale=4\nSourceLens=20\nPhysicalWidth=96000\n"
         "PhysicalHeight=64000\nNoFocusPoints=2\nFocusPoint1X=7\nFocusPoint1Y=8\n"
         "FocusPoint1Z=-9\nReference=Case 12\nMacroImage=macro.jpg\nBlobMapImage=blob.raw\n"
         "BlobMapWidth=10\nBlobMapHeight=10\nHardwareModel=T5505\n" +
         extra;
}

class VmuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.IsValid());
    for (int i = 0; i < 3; ++i) {
      layers_[i] = TissuePicture(kWidth, kHeight, 3, 20 + static_cast<uint32_t>(i));
      folder_.Write(kNames[i], AsText(layers_[i].samples));
    }
    // A picture of its own rather than a shrunken layer, so a result shows whether it was read
    // from the map. Its 24 x 16 pixels follow from MapScale=4.
    map_ = TissuePicture(kWidth / 4, kHeight / 4, 3, 30);
    folder_.Write("map.raw", AsText(map_.samples));
    folder_.Write("blob.raw", AsText(TissuePicture(10, 10, 1, 31).samples));
    macro_ = EncodeJpegFixture(TissuePicture(60, 20, 3, 32));
    folder_.Write("macro.jpg", AsText(macro_));
    folder_.Write("slide.vmu", KeyFile());
  }

  // Ordered from the lowest layer up, in step with layers_ and the indices -1, 0 and 1 of the key
  // file.
  static constexpr const char* kNames[3] = {"below.raw", "middle.raw", "above.raw"};
  ScratchFolder folder_;
  Picture layers_[3];
  Picture map_;
  Bytes macro_;
};

TEST_F(VmuTest, RegionsComeFromTheNearestLayerOrTheMap) {
  Slide slide(folder_ / "slide.vmu");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.InfoText("zlayers"), "-500,0,500");
  EXPECT_EQ(slide.Whole(), layers_[1]);
  EXPECT_EQ(slide.Whole({{"zindex", 0}}), layers_[0]);
  // 400 is 100 away from the layer at 500 and 400 away from the one at 0, so the upper layer is
  // the nearest.
  EXPECT_EQ(slide.Region(10, 20, 40, 30, 40, 30, {{"physicalz", 400}}),
            Crop(layers_[2], 10, 20, 40, 30));
  // A quarter of the size reaches the map's magnification.
  EXPECT_EQ(slide.Region(0, 0, kWidth, kHeight, kWidth / 4, kHeight / 4), map_);
  // The slide's origin lands at (16, 8) of the result, which leaves 32 x 32 pixels inside; the
  // border is not compared.
  const Picture outside = slide.Region(-16, -8, 48, 40, 48, 40);
  EXPECT_EQ(Crop(outside, 16, 8, 32, 32), Crop(layers_[1], 0, 0, 32, 32));
}

TEST_F(VmuTest, MetadataAndAssociatedPictures) {
  Slide slide(folder_ / "slide.vmu");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.Metadata("qvxImage.Format"), "Uncompressed Virtual Microscope Specimen (vmu)");
  EXPECT_EQ(slide.Metadata("qvxImage.Reference"), "Case 12");
  // The model's profile is named but not held, so the pixels above stay as stored.
  EXPECT_EQ(slide.Metadata("qvxImage.HardwareModel"), "T5505");
  EXPECT_EQ(slide.Metadata("qvxImage.PyramidRatio"), "4");
  // Derived: 24 bits a pixel over three channels.
  EXPECT_EQ(slide.Metadata("qvxImage.BitsPerChannel"), "8");
  EXPECT_EQ(slide.Metadata("qvxImage.NoFocusPoints"), "2");
  EXPECT_EQ(slide.Metadata("qvxImage.FocusPoint", {{"PointNo", 1}, {"Axis", 2}}), "-9");
  // Point 0 is within the count but has no keys, and reads as 0. Axis 3 below is no axis and gives
  // an empty text.
  EXPECT_EQ(slide.Metadata("qvxImage.FocusPoint", {{"PointNo", 0}, {"Axis", 0}}), "0");
  EXPECT_EQ(slide.Metadata("qvxImage.FocusPoint", {{"PointNo", 1}, {"Axis", 3}}), "");
  EXPECT_GE(Psnr(slide.Associated("qvxImage.SlideImage"), DecodeJpegFixture(macro_)), 40.0);
  EXPECT_EQ(slide.Associated("qvxImage.BlobMap").width, 10);
}

TEST_F(VmuTest, KeyFilesThatDescribeNoSlideAreInvalid) {
  // Zero or negative scales, counts and sizes must be refused at opening, before they can serve as
  // a divisor or a buffer size.
  const char* cases[] = {"MapScale=0\n",     "MapScale=-4\n",      "NoLayers=-1\n",
                         "BitsPerPixel=0\n", "BitsPerPixel=-24\n", "NoFocusPoints=-3\n",
                         "PixelWidth=-96\n"};
  for (const char* extra : cases) {
    // The first value of a key wins; the case's values come first.
    folder_.Write("bad.vmu", "[A]\n" + std::string(extra) + KeyFile());
    Slide slide(folder_ / "bad.vmu");
    EXPECT_LT(slide.Id(), 1) << extra;
    EXPECT_NE(slide.Error().find("The file is invalid"), std::string::npos)
        << extra << slide.Error();
  }
}

}  // namespace
