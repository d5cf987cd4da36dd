/*
 * Opens generated MRXS slides through the image factory and compares what they draw and report
 * with the specification they were written from. MakeMrxsScan builds a spec, WriteMrxsSlide stores
 * it in a scratch folder and returns the path, and OpenSlide reads it back, so changes to a spec
 * must come before the write. Pixel checks hold the drawing against ExpectedMrxsLevel for the same
 * spec. The damage tests ask for a looping index or alter the written bytes, then check the error
 * code and, in places, its text.
 */
#include "formats/mrxs/mrxs_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/io/local_file.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "support/mrxs_writer.h"
#include "support/scratch_folder.h"

namespace {

std::unique_ptr<qvxImage> OpenSlide(const std::string& path) {
  return CreateImageFromFile(std::make_unique<qvxLocalFile>(path), true);
}

// The whole slide drawn at the size of zoom level `level`, which the pyramid reads directly.
Picture DrawLevel(qvxImage& slide, const MrxsSlideSpec& spec, int level) {
  // The expected picture also sets the size of the target, and that size is what selects the
  // level.
  const Picture expected = ExpectedMrxsLevel(spec, level);
  qvxRawBufferImage out({expected.width, expected.height}, kRgb24PixelFormat);
  slide.ScaleFromROIToROI(out, slide.GetBounds(), out.GetBounds(), qvxEmptyOptions());
  return PictureOf(out);
}

// JPEG at quality 100 without subsampling is all but exact; a misplaced part, a hole drawn or a
// wrong colour order is off by far more.
void ExpectLevelsMatch(const MrxsSlideSpec& spec, const std::string& path) {
  const std::unique_ptr<qvxImage> slide = OpenSlide(path);
  const Picture level0 = ExpectedMrxsLevel(spec, 0);
  ASSERT_EQ(slide->GetPixelSize(), (qvxSize{level0.width, level0.height}));
  for (int level = 0; level < spec.levels; ++level) {
    const Picture expected = ExpectedMrxsLevel(spec, level);
    const Picture drawn = DrawLevel(*slide, spec, level);
    // The two limits catch different faults: the first a few pixels that are far off, the second a
    // small error spread over the picture. With a peak of 255, 40 dB is a root mean square error
    // of 2.55.
    EXPECT_LE(MaxDifference(drawn, expected), 12) << "level " << level;
    EXPECT_GT(Psnr(drawn, expected), 40.0) << "level " << level;
  }
}

struct ScanCase {
  int divisions;
  int levels;
  bool compressed_positions;
  bool fluorescence;
  const char* version;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ScanCase.
void PrintTo(const ScanCase& c, std::ostream* out) {
  *out << "D=" << c.divisions << (c.compressed_positions ? " compressed" : "")
       << (c.fluorescence ? " fluorescence " : " brightfield ") << c.version;
}

class MrxsScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(MrxsScanTest, ShowsTheScannedPictureAtEveryLevel) {
  const ScanCase c = GetParam();
  MrxsSlideSpec spec = MakeMrxsScan(c.divisions, c.levels, /*hole=*/4, c.fluorescence);
  // Set before the write; the expected pictures are derived from the same spec, so neither the
  // form of the positions nor the version may change a pixel.
  spec.compressed_positions = c.compressed_positions;
  spec.slide_version = c.version;
  ScratchFolder folder;
  ExpectLevelsMatch(spec, WriteMrxsSlide(folder.Path(), "slide", spec));
}

// Each slide has log2(divisions) + 2 levels, for example 5 for 8 divisions. The smallest level is
// thus one where a stored image covers 2 x 2 camera images.
INSTANTIATE_TEST_SUITE_P(Slides, MrxsScanTest,
                         testing::Values(ScanCase{2, 3, false, false, "01.02"},
                                         ScanCase{4, 4, true, false, "01.02"},
                                         ScanCase{8, 5, false, false, "01.02"},
                                         ScanCase{4, 4, true, true, "2.2"},
                                         ScanCase{2, 3, false, true, "1.9"}));

TEST(MrxsImage, CarriesMetadataAndAssociatedImages) {
  const MrxsSlideSpec spec = MakeMrxsScan(4, 3, -1);
  ScratchFolder folder;
  const std::unique_ptr<qvxImage> slide = OpenSlide(WriteMrxsSlide(folder.Path(), "case", spec));
  const qvxOptions& none = qvxEmptyOptions();
  EXPECT_EQ(slide->GetClassName(), "qvxMrxsImage");
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kTitle, none).ToString(), "case");
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kFormat, none).ToString(), "Mirax MRXS Image (mrxs)");
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kLens, none).ToString(), "20");
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kBackgroundColor, none).ToInt(),
            static_cast<int>(spec.fill_bgr));
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kCreationDateTime, none).ToString(),
            "2021-03-05T10:20:30");
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kPyramidRatio, none).ToInt(), 2);
  const qvxRect bounds = slide->GetPhysicalBounds();
  // The quotient is rounded before the multiplication, so the physical width is a multiple of
  // 1000.
  EXPECT_EQ(bounds.right - bounds.left, qvxRound(slide->GetPixelWidth() / 4) * 1000);

  qvxImage* overview = slide->SubImage(qvxImageKey::kSlideImage);
  qvxImage* label = slide->SubImage(qvxImageKey::kLabelImage);
  ASSERT_NE(overview, nullptr);
  ASSERT_NE(label, nullptr);
  // Divides by 8 rounding up: a scene height of 17 gives 24 / 8 = 3.
  const int thumbnail_height = (spec.scene.height + 7) / 8;
  EXPECT_EQ(overview->GetMetadata(qvxImageKey::kLabelTop, none).ToInt(), thumbnail_height);
  // The label lies below the thumbnail, scaled from 40 x 30 to the overview's width. Multiplying
  // first matters in integers: a width of 50 gives 1500 / 40 = 37, whereas 30 / 40 would be 0.
  EXPECT_EQ(overview->GetPixelHeight(), thumbnail_height + 30 * overview->GetPixelWidth() / 40);
  EXPECT_EQ(label->GetPixelSize(), (qvxSize{40, 30}));
}

TEST(MrxsImage, ScalesBelowTheSmallestLevelAndFillsOutsideTheSlide) {
  const MrxsSlideSpec spec = MakeMrxsScan(4, 3, -1);
  ScratchFolder folder;
  const std::unique_ptr<qvxImage> slide = OpenSlide(WriteMrxsSlide(folder.Path(), "small", spec));
  const Picture smallest = ExpectedMrxsLevel(spec, 2);
  // Half the smallest level's scale, with the destination reaching past the slide's right edge.
  const int w = smallest.width / 2;
  const int h = smallest.height / 2;
  qvxRawBufferImage out({w + 10, h}, kRgb24PixelFormat);
  // Black marks the 10 extra columns, so that drawing past column w would show at w + 5.
  out.Cls(qvxColor(0, 0, 0, 8));
  slide->ScaleFromROIToROI(out, slide->GetBounds(), {0, 0, w, h}, qvxEmptyOptions());
  const Picture drawn = PictureOf(out);
  const Picture expected = Shrink(smallest, 2);
  // The limit is looser than for whole levels because the slide's own scaling need not match
  // Shrink pixel for pixel. The crop leaves out the extra columns.
  EXPECT_GT(Psnr(Crop(drawn, 0, 0, w, h), Crop(expected, 0, 0, w, h)), 25.0);
  EXPECT_EQ(PixelAt(out, w + 5, h / 2), (std::vector<uint32_t>{0, 0, 0}));  // outside the rect
}

TEST(MrxsImage, ShowsFilterSetsOfFluorescenceSlides) {
  const MrxsSlideSpec spec = MakeMrxsScan(4, 3, -1, true);
  ScratchFolder folder;
  const std::unique_ptr<qvxImage> slide = OpenSlide(WriteMrxsSlide(folder.Path(), "fl", spec));
  const qvxOptions& none = qvxEmptyOptions();
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kNoSubImages, none).ToInt(), 3);
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kIlluminationMode, none).ToInt(), 1);
  // In channel order, as STORING_CHANNEL_NUMBER places the filter values.
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kFilterSetName, none).ToString(), "TRITC, FITC & DAPI");
  // The last filter value (TRITC, red, gain 7) decides all three gains.
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kGainRed, none).ToInt(), 7);
  EXPECT_EQ(slide->GetMetadata(qvxImageKey::kGainBlue, none).ToInt(), 0);
}

TEST(MrxsImage, RefusesDamagedSlides) {
  MrxsSlideSpec spec = MakeMrxsScan(4, 3, -1);
  spec.looping_pages = true;
  ScratchFolder folder;
  const std::string looping = WriteMrxsSlide(folder.Path(), "loop", spec);
  EXPECT_EQ(Failure([&] { OpenSlide(looping); }).first, 1037U);

  // The spec is used again for the next two slides, which need an intact index.
  spec.looping_pages = false;
  const std::string path = WriteMrxsSlide(folder.Path(), "cut", spec);
  // The index is left as written, so it still refers to the 100 bytes cut off here.
  std::filesystem::resize_file(folder / "cut/Data0000.dat",
                               std::filesystem::file_size(folder / "cut/Data0000.dat") - 100);
  EXPECT_EQ(Failure([&] { OpenSlide(path); }).first, 1037U);  // a record past the data file

  const std::string other = WriteMrxsSlide(folder.Path(), "id", spec);
  {
    // Opening for both reading and writing keeps the contents; out alone would empty the file. The
    // block closes the stream, so the changed byte is on disk before the slide is opened.
    std::fstream data(folder / "id/Data0000.dat", std::ios::in | std::ios::out | std::ios::binary);
    // Only the data file is changed, so its ID no longer agrees with the one in the index.
    data.seekp(5);
    data.put('X');
  }
  const auto [code, info] = Failure([&] { OpenSlide(other); });
  EXPECT_EQ(code, 8U);
  EXPECT_EQ(info, "Mirax slide ID does not match");

  // The data file's header is checked before any record is looked for in it.
  std::filesystem::resize_file(folder / "id/Data0000.dat", 37);
  // Looking up records first would give 1037 here, as for the cut slide, since the index refers to
  // data beyond byte 37.
  const auto [short_code, short_info] = Failure([&] { OpenSlide(other); });
  EXPECT_EQ(short_code, 8U);
  EXPECT_EQ(short_info, "Mirax slide ID does not match");
}

// A short index names the part of its header that it lacks: the version, the ID as text, or the
// ID as UTF-16 units (a zero at offset 6).
TEST(MrxsImage, ShortIndexHeaderNamesWhatWasBeingRead) {
  struct Case {
    size_t size;
    bool wide;
    const char* context;
  };
  // Three bytes end within the version, six reach past it but not through the ID, and twenty still
  // fall short of the ID in either form.
  const Case cases[] = {{3, false, "#Slide version "},
                        {6, false, "#Slide UUID "},
                        {20, false, "#Slide UUID "},
                        {20, true, "#UUID shorts "}};
  const MrxsSlideSpec spec = MakeMrxsScan(4, 3, -1);
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context + std::to_string(c.size));
    // Written anew for each case, because the previous one left the index cut short.
    const std::string path = WriteMrxsSlide(folder.Path(), "short", spec);
    const std::filesystem::path index = folder / "short/Index.dat";
    if (c.wide) {
      // Offset 6 lies within the 20 bytes kept, so the zero survives the cut below. The stream is
      // closed before the file is resized.
      std::fstream bytes(index, std::ios::in | std::ios::out | std::ios::binary);
      bytes.seekp(6);
      bytes.put('\0');
    }
    std::filesystem::resize_file(index, c.size);
    const auto [code, info] = Failure([&] { OpenSlide(path); });
    // An index that ends too early gives 4, unlike the 8 of an ID that is complete but different.
    EXPECT_EQ(code, 4U);
    EXPECT_NE(info.find(c.context), std::string::npos) << info;
  }
}

}  // namespace
