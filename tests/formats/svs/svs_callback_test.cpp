// SVS slides read through the host's callback, as a host sees them: every level against the
// pixels of libtiff (or of OpenJPEG, for JPEG 2000 tiles), the label exactly, the overview, the
// objective and the physical size. The slide in the samples folder is read the same way when
// that folder stands beside the clone.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "support/slide_host.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kTolerance = 3;

enum class Chroma { kRgb, kYCbCr, kSubsampled };

struct Expected {
  std::vector<Picture> levels;
  Picture label;
  Picture macro;
  float lens = 0;
  int64_t physical_width = 0;
  int64_t physical_height = 0;
  // How close libtiff's pixels must be; see ExpectClose.
  Chroma chroma = Chroma::kRgb;
};

// RGB samples decode within 3 of libtiff. The codec's YCbCr conversion, a little coarser than
// libjpeg-turbo's, leaves a few samples in 10^5 one further off; chroma at half resolution,
// which libtiff up-samples more smoothly, is close only in its ratio.
void ExpectClose(const Picture& actual, const Picture& expected, Chroma chroma) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  switch (chroma) {
    case Chroma::kRgb:
      EXPECT_LE(MaxDifference(actual, expected), kTolerance);
      break;
    case Chroma::kYCbCr:
      EXPECT_LE(MaxDifference(actual, expected), kTolerance + 2);
      EXPECT_GE(Psnr(actual, expected), 45.0);
      break;
    case Chroma::kSubsampled:
      EXPECT_GE(Psnr(actual, expected), 36.0);
      break;
  }
}

// What a host reads of the slide, against what it should read.
void CheckSlide(const slide_host::Slide& slide, const Expected& expected) {
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  const Picture& full = expected.levels.front();
  Request info(QVXR_REQUEST_IMAGE_INFO);
  info.Set("ImageID", slide.Id());
  ASSERT_EQ(info.Execute(), QVXR_SUCCESS) << info.LastText();
  EXPECT_EQ(info.Int("width"), full.width);
  EXPECT_EQ(info.Int("height"), full.height);
  EXPECT_FLOAT_EQ(info.Float("lens"), expected.lens);
  EXPECT_EQ(info.Int64("physicalwidth"), expected.physical_width);
  EXPECT_EQ(info.Int64("physicalheight"), expected.physical_height);
  EXPECT_EQ(slide.Metadata("qvxImage.Format"), "ScanScope Virtual Slide (svs)");

  for (size_t i = 0; i < expected.levels.size(); ++i) {
    const Picture& level = expected.levels[i];
    const Picture region = slide.Region(0, 0, full.width, full.height, level.width, level.height);
    SCOPED_TRACE(testing::Message() << "level " << i);
    ExpectClose(region, level, expected.chroma);
  }
  // A window of the full resolution, away from the tile grid.
  const int w = full.width / 3, h = full.height / 4;
  ExpectClose(slide.Region(w / 2, h, w, h, w, h), Crop(full, w / 2, h, w, h), expected.chroma);

  EXPECT_EQ(slide.Associated("qvxImage.LabelImage"), expected.label);
  // The overview: the label scaled to its height at its left.
  const Picture overview = slide.Associated("qvxImage.SlideImage");
  const Picture& macro = expected.macro;
  const int label_width = static_cast<int>(
      static_cast<float>(expected.label.width) *
      (static_cast<float>(macro.height) / static_cast<float>(expected.label.height)));
  ASSERT_EQ(overview.width, label_width + macro.width);
  ASSERT_EQ(overview.height, macro.height);
  ExpectClose(Crop(overview, label_width, 0, macro.width, macro.height), macro, expected.chroma);
  EXPECT_EQ(slide.Refused(), 0) << "reads past the end of the file";
}

// Tiles of the side, or strips of the default height when it is 0.
SlideDirectory Tiled(const Picture& picture, const std::string& description,
                     SlideCompression compression, uint32_t tile, bool ycbcr = true,
                     bool subsampled = false) {
  SlideDirectory d;
  d.picture = picture;
  d.description = description;
  d.tile = tile;
  d.compression = compression;
  d.ycbcr = ycbcr;
  d.subsampled = subsampled;
  return d;
}

SlideDirectory Strips(const Picture& picture, const std::string& description,
                      SlideCompression compression, bool ycbcr = true, bool subsampled = false) {
  return Tiled(picture, description, compression, 0, ycbcr, subsampled);
}

struct TileCase {
  const char* name;
  SlideCompression compression;
  bool ycbcr;
  bool subsampled = false;
};

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const TileCase& c, std::ostream* out) { *out << c.name; }

class SvsTiles : public testing::TestWithParam<TileCase> {};

TEST_P(SvsTiles, EveryLevelLabelAndOverviewReachTheHost) {
  const TileCase& c = GetParam();
  TemporaryFile file(std::string(c.name) + ".svs");
  const Picture full = TissuePicture(1000, 760, 3, 11);
  const Picture quarter = Shrink(full, 4);
  const Picture sixteenth = Shrink(full, 16);
  const Picture label = NoisePicture(120, 80, 3, 4);
  const Picture macro = TissuePicture(300, 100, 3, 8);
  const std::string text =
      "Aperio Image Library v10.0.51\r\n1000x760 (256x256) JPEG/RGB Q=70|AppMag = 20|MPP = "
      "0.4990|ScanScope ID = SS0001";
  // The thumbnail is a strip image of libtiff's JPEG; JPEG 2000 slides keep it raw.
  const SlideCompression thumbnail = c.compression == SlideCompression::kJpeg2000
                                         ? SlideCompression::kNone
                                         : SlideCompression::kJpeg;
  WriteSlideTiff(
      file.path,
      {Tiled(full, text, c.compression, 256, c.ycbcr, c.subsampled),
       Strips(quarter, "1000x760 -> 250x190 - ;Aperio Image Library", thumbnail, c.subsampled),
       Tiled(sixteenth, "Aperio Image Library|AppMag = 20", c.compression, 128, c.ycbcr,
             c.subsampled),
       Strips(label, "label 120x80", SlideCompression::kLzw),
       Strips(macro, "macro 300x100", SlideCompression::kJpeg, c.ycbcr, c.subsampled)});

  Expected expected;
  for (int directory : {0, 1, 2}) {
    expected.levels.push_back(c.compression == SlideCompression::kJpeg2000 && directory != 1
                                  ? (directory == 0 ? full : sixteenth)  // lossless
                                  : ReadDirectoryWithLibtiff(file.path, directory));
  }
  expected.label = label;
  expected.macro = ReadDirectoryWithLibtiff(file.path, 4);
  expected.lens = 20;
  expected.chroma = c.subsampled ? Chroma::kSubsampled : c.ycbcr ? Chroma::kYCbCr : Chroma::kRgb;
  expected.physical_width = 499000;  // 1000 pixels of 0.499 um
  expected.physical_height = 379240;
  slide_host::Slide slide("slide.svs", ReadFileBytes(file.path));
  CheckSlide(slide, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Compressions, SvsTiles,
    testing::Values(TileCase{"jpeg_ycbcr", SlideCompression::kJpeg, true},
                    TileCase{"jpeg_rgb", SlideCompression::kJpeg, false},
                    TileCase{"jpeg_streams", SlideCompression::kJpegStreams, true},
                    TileCase{"jpeg_ycbcr_420", SlideCompression::kJpeg, true, true},
                    TileCase{"jpeg_streams_420", SlideCompression::kJpegStreams, true, true},
                    TileCase{"jpeg2000", SlideCompression::kJpeg2000, false}),
    [](const testing::TestParamInfo<TileCase>& param) { return std::string(param.param.name); });

// The real slide, from the samples folder beside the clone or beside a folder that holds it
// (they are never committed); empty when there is none.
std::filesystem::path SamplePath() {
  const std::filesystem::path relative = "shared/samples/svs/CMU-1-Small-Region.svs";
  // This file lies three folders below the clone's root.
  std::filesystem::path root = std::filesystem::path(__FILE__).parent_path() / "../../..";
  for (std::filesystem::path folder = root.lexically_normal().parent_path();
       !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
    if (std::filesystem::exists(folder / relative)) return folder / relative;
  }
  return {};
}

TEST(SvsSample, ReadsAsLibtiffDoes) {
  const std::filesystem::path path = SamplePath();
  if (path.empty()) GTEST_SKIP() << "no samples folder";
  Expected expected;
  // Directories: the level, its thumbnail (a level too), the label and the overview.
  expected.levels = {ReadDirectoryWithLibtiff(path.string(), 0),
                     ReadDirectoryWithLibtiff(path.string(), 1)};
  expected.label = ReadDirectoryWithLibtiff(path.string(), 2);
  expected.macro = ReadDirectoryWithLibtiff(path.string(), 3);
  expected.lens = 20;
  expected.physical_width = 1107780;  // 2220 and 2967 pixels of 0.499 um
  expected.physical_height = 1480533;
  slide_host::Slide slide("CMU-1-Small-Region.svs", ReadFileBytes(path.string()));
  CheckSlide(slide, expected);
  EXPECT_EQ(slide.Metadata("qvxImage.HardwareSerial"), "CPAPERIOCS");
}

}  // namespace
