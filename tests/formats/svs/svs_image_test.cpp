// The SVS slide's structure: its descriptions, levels, objective, physical size and associated
// images, on slides written by libtiff with lossless samples, so that pixels compare exactly.

#include "formats/svs/svs_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/io/local_file.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

namespace {

constexpr qvxPixelFormat kRgb{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb};

// Going through the factory rather than constructing qvxSvsImage directly means that the tests
// also cover the choice of image class for the file.
std::unique_ptr<qvxImage> Open(const std::string& path) {
  return OpenImageFromPath(qvxFilename(path), true);
}

// The cast is to a reference, so an image of another class throws std::bad_cast here instead of
// handing back a null to be tested.
qvxSvsImage& AsSvs(qvxImage& image) { return dynamic_cast<qvxSvsImage&>(image); }

// Draws `source`, given as left, top, right and bottom in pixels of the full image, into a fresh
// buffer of `size`. The ratio of the two sets the scale: 1024 pixels drawn into 256 ask for 1/4.
// When a level has just that scale its samples arrive unchanged, which is what lets the tests
// compare with ==.
Picture Render(qvxImage& image, qvxRect source, qvxSize size) {
  qvxRawBufferImage out(size, kRgb);
  image.ScaleFromROIToROI(out, source, out.GetBounds(), qvxEmptyOptions());
  return PictureOf(out);
}

// Copies an image at its own size, so no scaling touches the samples. Unlike Render it takes a
// const image, and the cast gives Paste a mutable reference to it.
Picture AsRgb(const qvxImage& image) {
  qvxRawBufferImage copy(image.GetPixelSize(), kRgb);
  copy.Paste(const_cast<qvxImage&>(image), qvxEmptyOptions());
  return PictureOf(copy);
}

qvxVariant Metadata(qvxImage& image, const qvxPropertyKey& key) {
  return image.GetMetadata(key, qvxEmptyOptions());
}

// A tiled directory. Its compression stays at SlideDirectory's default, whereas Strips sets one
// and leaves the tile side alone.
SlideDirectory Level(const Picture& picture, const std::string& description, uint32_t tile = 64) {
  SlideDirectory d;
  d.picture = picture;
  d.description = description;
  d.tile = tile;
  return d;
}

SlideDirectory Strips(const Picture& picture, const std::string& description,
                      SlideCompression compression = SlideCompression::kNone) {
  SlideDirectory d;
  d.picture = picture;
  d.description = description;
  d.compression = compression;
  return d;
}

TEST(SvsDescription, ReadsKeyValuePiecesUpToTheFirstEmptyOne) {
  struct Case {
    const char* text;
    std::vector<std::pair<const char*, const char*>> values;
  };
  const Case cases[] = {
      // The first piece yields a key too, however long.
      {"Aperio Image Library v10\n46920x33014 JPEG/RGB Q=30|AppMag = 20|MPP = 0.4990",
       {{"Aperio Image Library v10\n46920x33014 JPEG/RGB Q", "30"},
        {"AppMag", "20"},
        {"MPP", "0.4990"}}},
      // Reading stops at the empty piece.
      {"Library|AppMag = 40||MPP = 0.25", {{"AppMag", "40"}}},
      // Keys keep no case and lose their blanks; a later duplicate wins.
      {"x| appmag =  20 |AppMag=10| ScanScope ID =SS1234",
       {{"AppMag", "10"}, {"ScanScope ID", "SS1234"}}},
      // Pieces without "=" or starting with it are passed by; blanks are not empty.
      {"=5|no value| |Left = 25.7", {{"Left", "25.7"}}},
      {"Key = a = b|Empty =", {{"Key", "a = b"}, {"Empty", ""}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const qvxSvsImage::Description values = qvxSvsImage::ParseDescription(c.text);
    // Comparing the counts catches pairs that should not have been read, which the lookups below
    // would miss. In the "appmag" case four pieces give two entries, since "AppMag" replaces
    // "appmag" and "x" has no value.
    EXPECT_EQ(values.size(), c.values.size()) << c.text;
    for (const auto& [key, value] : c.values) {
      const qvxVariant* found = values.Find(key);
      // An assertion that ends the test, because the next line dereferences the pointer.
      ASSERT_NE(found, nullptr) << c.text << " / " << key;
      EXPECT_EQ(found->ToString(), value) << c.text;
    }
  }
}

// One slide file, written once and shared by the tests of the suite. Each test opens its own image
// on it and changes neither the file nor the pictures, so the tests can run in any order.
class SvsSlideTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    full_ = new Picture(TissuePicture(1024, 768, 3, 3));
    // Shrinking 1024 x 768 by 4 gives 256 x 192, and by 16 gives 64 x 48. Both divide evenly, so
    // the levels' scales are exactly 1/4 and 1/16.
    quarter_ = new Picture(Shrink(*full_, 4));
    sixteenth_ = new Picture(Shrink(*full_, 16));
    label_ = new Picture(NoisePicture(96, 64, 3, 5));
    macro_ = new Picture(TissuePicture(200, 80, 3, 9));
    file_ = new TemporaryFile("levels.svs");
    const std::string text = "Aperio Image Library|AppMag = 20|ScanScope ID = SS1234|MPP = 0.5";
    // The label sits between two levels on purpose of the checks below: level numbers count
    // levels, not directories, so GetLevel(2) is the fourth directory. The second level's spacing
    // of 0.25 disagrees with the first's 0.5, which shows whose value the slide keeps.
    WriteSlideTiff(file_->path,
                   {Level(*full_, text), Level(*quarter_, "Library|MPP = 0.25"),
                    Strips(*label_, "label 96x64", SlideCompression::kLzw),
                    Level(*sixteenth_, "Library 64x48"), Strips(*macro_, "Macro 200x80")});
  }
  static void TearDownTestSuite() {
    delete full_;
    delete quarter_;
    delete sixteenth_;
    delete label_;
    delete macro_;
    delete file_;
  }

  // Static because SetUpTestSuite and TearDownTestSuite are static and run outside any one test
  // object. The suite owns them all through plain pointers.
  static Picture* full_;
  static Picture* quarter_;
  static Picture* sixteenth_;
  static Picture* label_;
  static Picture* macro_;
  static TemporaryFile* file_;
};

Picture* SvsSlideTest::full_;
Picture* SvsSlideTest::quarter_;
Picture* SvsSlideTest::sixteenth_;
Picture* SvsSlideTest::label_;
Picture* SvsSlideTest::macro_;
TemporaryFile* SvsSlideTest::file_;

TEST_F(SvsSlideTest, EachScaleIsDrawnFromItsLevel) {
  std::unique_ptr<qvxImage> image = Open(file_->path);
  qvxSvsImage& svs = AsSvs(*image);
  // Five directories yield three levels. The check ends the test on failure, since GetLevel(1) and
  // GetLevel(2) are used further down.
  ASSERT_EQ(svs.GetLevelCount(), 3u);
  EXPECT_EQ(image->GetPixelSize(), (qvxSize{1024, 768}));
  EXPECT_EQ(image->GetNoChannels(), 3);
  EXPECT_EQ(image->GetDataSize(), std::filesystem::file_size(file_->path));

  const qvxRect all = image->GetBounds();
  // The three destinations ask for scales 1, 1/4 and 1/16, one for each level.
  EXPECT_EQ(Render(*image, all, {1024, 768}), *full_);
  EXPECT_EQ(Render(*image, all, {256, 192}), *quarter_);
  EXPECT_EQ(Render(*image, all, {64, 48}), *sixteenth_);
  // A window of the full image, and one of the quarter level through its divided corners.
  EXPECT_EQ(Render(*image, {100, 200, 400, 360}, {300, 160}), Crop(*full_, 100, 200, 300, 160));
  // The source is 400 x 320 pixels and the destination 100 x 80, so the scale is 1/4. Dividing the
  // corner (400, 200) by 4 gives (100, 50) on the quarter level, where the window is read pixel
  // for pixel.
  EXPECT_EQ(Render(*image, {400, 200, 800, 520}, {100, 80}), Crop(*quarter_, 100, 50, 100, 80));

  // 1/4 serves 0.25 and 0.2 (within 5%), not 0.27; nothing is finer than the smallest at 0.
  EXPECT_EQ(svs.GetLevelForScale(0.25f), &svs.GetLevel(1));
  EXPECT_EQ(svs.GetLevelForScale(0.2f), &svs.GetLevel(1));
  // Scale 0.27 wants 8% more detail than the quarter level holds, beyond the tolerance, so the
  // full level serves it. Scale 0.2 wants less than a quarter but far more than a sixteenth, so it
  // stays with the quarter level.
  EXPECT_EQ(svs.GetLevelForScale(0.27f), &svs.GetLevel(0));
  EXPECT_EQ(svs.GetLevelForScale(0.0f), &svs.GetLevel(2));
  // Beyond full size there is no finer level to turn to, so the first one is used.
  EXPECT_EQ(svs.GetLevelForScale(2.0f), &svs.GetLevel(0));

  // The destination keeps what a source outside the image would have drawn over.
  qvxRawBufferImage untouched({8, 8}, kRgb);
  // A fill that is neither black nor white, so that clearing the buffer to either would show up as
  // well as drawing into it.
  untouched.FillBuffer(0x55);
  image->ScaleFromROIToROI(untouched, {2000, 2000, 2100, 2100}, untouched.GetBounds(),
                           qvxEmptyOptions());
  EXPECT_EQ(PictureOf(untouched), Picture(8, 8, 3, 0x55));
}

TEST_F(SvsSlideTest, DescriptionGivesObjectiveSizeAndScanner) {
  std::unique_ptr<qvxImage> image = Open(file_->path);
  qvxSvsImage& svs = AsSvs(*image);
  EXPECT_EQ(Metadata(*image, qvxImageKey::kFormat).ToString(), "ScanScope Virtual Slide (svs)");
  EXPECT_EQ(Metadata(*image, qvxImageKey::kHardwareMake).ToString(), "Aperio");
  EXPECT_EQ(Metadata(*image, qvxImageKey::kHardwareSerial).ToString(), "SS1234");
  // Nothing in the fixture's description names a gamma, so this value does not come from the
  // file's text.
  EXPECT_FLOAT_EQ(Metadata(*image, qvxImageKey::kDefaultGamma).ToFloat(), 1.8f);
  EXPECT_FLOAT_EQ(Metadata(*image, qvxImageKey::kLens).ToFloat(), 20.0f);
  EXPECT_EQ(Metadata(*image, qvxImageKey::kTitle).ToString(), qvxFilename(file_->path).GetTitle());
  // Later levels: the objective scaled by their size; the first spacing stays the slide's.
  EXPECT_FLOAT_EQ(Metadata(svs.GetLevel(1), qvxImageKey::kLens).ToFloat(), 5.0f);
  // The objective follows the width: 20 x 256 / 1024 = 5 for the level above and 20 x 64 / 1024 =
  // 1.25 here.
  EXPECT_FLOAT_EQ(Metadata(svs.GetLevel(2), qvxImageKey::kLens).ToFloat(), 1.25f);
  // 1024 x 768 pixels of 0.5 um, from the top left corner: pixel (0, 0) is at 0 nm.
  const qvxRect bounds{0, 0, 512000, 384000};
  // In nanometres, 1024 x 500 = 512000 and 768 x 500 = 384000. Had the second level's spacing of
  // 0.25 won, the width would be 256000.
  EXPECT_EQ(image->GetPhysicalBounds(), bounds);
  // A smaller level covers the same area with fewer pixels: 64 of them over 512000 nm, or 8000 nm
  // each.
  EXPECT_EQ(svs.GetLevel(2).GetPhysicalBounds(), bounds);
  EXPECT_EQ(image->GetMetadata(qvxImageKey::kFormat, qvxEmptyOptions()).ToString(),
            "ScanScope Virtual Slide (svs)");
}

TEST_F(SvsSlideTest, LabelStandsAloneAndLeftOfTheOverview) {
  std::unique_ptr<qvxImage> image = Open(file_->path);
  qvxImage* label = image->SubImage(qvxImageKey::kLabelImage);
  qvxImage* slide = image->SubImage(qvxImageKey::kSlideImage);
  // Both pointers are dereferenced below, so a missing image must end the test here. The test does
  // not delete them and uses them while `image` is alive.
  ASSERT_NE(label, nullptr);
  ASSERT_NE(slide, nullptr);
  // Exact equality is fair because the label was stored with LZW, which loses nothing.
  EXPECT_EQ(AsRgb(*label), *label_);
  // The label scaled to the overview's height (96 x 80 / 64 = 120), the overview at its right.
  ASSERT_EQ(slide->GetPixelSize(), (qvxSize{320, 80}));
  const Picture composite = AsRgb(*slide);
  EXPECT_EQ(Crop(composite, 120, 0, 200, 80), *macro_);
  // The four keys give the label's rectangle inside the overview, with right and bottom just past
  // its last pixel: 0 to 120 and 0 to 80.
  EXPECT_EQ(Metadata(*slide, qvxImageKey::kLabelLeft).ToInt(), 0);
  EXPECT_EQ(Metadata(*slide, qvxImageKey::kLabelTop).ToInt(), 0);
  EXPECT_EQ(Metadata(*slide, qvxImageKey::kLabelRight).ToInt(), 120);
  EXPECT_EQ(Metadata(*slide, qvxImageKey::kLabelBottom).ToInt(), 80);
  qvxRawBufferImage scaled({120, 80}, kRgb);
  label->ScaleFromROIToROI(scaled, label->GetBounds(), scaled.GetBounds(), qvxEmptyOptions());
  // The expected pixels come from the label's own scaling to 120 x 80. The test therefore asks
  // that the composite scale in the same way, without fixing what the filter computes.
  EXPECT_EQ(Crop(composite, 0, 0, 120, 80), PictureOf(scaled));
}

TEST(SvsSpacing, ObjectiveFollowsFromTheSpacingWhenNoneIsNamed) {
  struct Case {
    const char* mpp;
    float lens;  // 0: none on the first level
  };
  // The second level is half the width of the first, hence the `c.lens / 2` expected of it below.
  const Picture full = TissuePicture(128, 96, 3, 1);
  const Picture half = Shrink(full, 2);
  // Both ranges include their ends, however the spacing is written.
  for (const Case& c : {Case{"0.252", 40}, Case{"0.499", 20}, Case{"0.30", 0}, Case{"0.2", 40},
                        Case{"0.27", 40}, Case{"0.2700", 40}, Case{"0.4", 20}, Case{"0.54", 20},
                        Case{"0.5400", 20}, Case{"0.19", 0}, Case{"0.55", 0}}) {
    TemporaryFile file("spacing.svs");
    // The first level names no objective, so it has to come from the spacing: 0.2 to 0.27 gives 40
    // and 0.4 to 0.54 gives 20. The second level's "AppMag = 40" is a decoy; if it were read, the
    // spacing 0.30 would show 40 there instead of 0.
    WriteSlideTiff(file.path, {Level(full, std::string("Library|MPP = ") + c.mpp),
                               Level(half, "Library|AppMag = 40")});
    std::unique_ptr<qvxImage> image = Open(file.path);
    qvxSvsImage& svs = AsSvs(*image);
    const qvxVariant lens = Metadata(svs.GetLevel(0), qvxImageKey::kLens);
    // Tells a missing objective from a stored zero, which ToFloat alone could not, since the next
    // line expects 0 from an empty value too.
    EXPECT_EQ(lens.IsEmpty(), c.lens == 0) << c.mpp;
    EXPECT_FLOAT_EQ(lens.ToFloat(), c.lens) << c.mpp;
    // A later level's own objective is not read.
    EXPECT_FLOAT_EQ(Metadata(svs.GetLevel(1), qvxImageKey::kLens).ToFloat(), c.lens / 2) << c.mpp;
  }
}

TEST(SvsDirectories, DescriptionsDecideWhatEachDirectoryIs) {
  const Picture a = TissuePicture(128, 96, 3, 1);
  const Picture b = TissuePicture(64, 48, 3, 2);
  struct Case {
    const char* what;
    std::vector<SlideDirectory> directories;
    size_t levels;
    bool overview;
  };
  // The first directory is a level in each case, even with an empty description or a plain "L".
  // What varies is how a second one is sorted: by its objective first, then by the words macro and
  // label, and into nothing when its description is empty.
  const Case cases[] = {
      {"a lone directory without description", {Level(a, "")}, 1, false},
      {"a later directory without description",
       {Level(a, "L|AppMag = 20"), Level(b, "")},
       1,
       false},
      {"an objective makes a level of a macro",
       {Level(a, "L|AppMag = 20"), Level(b, "macro|AppMag = 5")},
       2,
       false},
      {"MACRO in any case", {Level(a, "L|AppMag = 20"), Strips(b, "L|MACRO image")}, 1, true},
      {"macro is tested before label", {Level(a, "L"), Strips(b, "label and macro")}, 1, true},
  };
  for (const Case& c : cases) {
    TemporaryFile file("kinds.svs");
    WriteSlideTiff(file.path, c.directories);
    std::unique_ptr<qvxImage> image = Open(file.path);
    EXPECT_EQ(AsSvs(*image).GetLevelCount(), c.levels) << c.what;
    // A macro is enough for the overview image; no label has to be present.
    EXPECT_EQ(image->SubImage(qvxImageKey::kSlideImage) != nullptr, c.overview) << c.what;
    // Holds for "label and macro" too: a directory taken as the macro does not serve as the label
    // as well.
    EXPECT_EQ(image->SubImage(qvxImageKey::kLabelImage), nullptr) << c.what;
  }
}

TEST(SvsDirectories, ASlideWithoutLevelsIsInvalid) {
  TemporaryFile file("nolevels.svs");
  // Being first does not make a directory a level when its description says label, so this file
  // has none.
  WriteSlideTiff(file.path, {Strips(TissuePicture(64, 48), "label 64x48"),
                             Strips(TissuePicture(64, 48), "macro 64x48")});
  try {
    Open(file.path);
    // Reached only when nothing was thrown. FAIL records the failure and returns; it does not
    // throw, so the handler below does not see it.
    FAIL() << "opened";
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), static_cast<int32_t>(qvxImageErrorCode::kInvalidFile));
    EXPECT_EQ(e.GetInfo(), file.path);
  }
}

TEST(SvsDirectories, UninitialisedImageRefusesItsOperations) {
  // Default construction leaves the image without a file. The exception's info names the class and
  // the method that was called.
  qvxSvsImage image;
  try {
    image.GetNoChannels();
    FAIL();
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), static_cast<int32_t>(qvxImageErrorCode::kUninitialised));
    EXPECT_EQ(e.GetInfo(), "qvxSvsImage::GetNoChannels");
  }
}

}  // namespace
