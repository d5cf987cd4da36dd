// The scanner's slide files through the C functions: levels, focal planes, windows, reduced and
// partly outside requests against libjpeg-turbo's decode of the same streams, metadata,
// associated pictures and the files that are no slide.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/qvxi_fixture.h"
#include "support/scratch_folder.h"
#include "support/slide_host.h"
#include "support/tiff_handle.h"

namespace {

using slide_host::Slide;

constexpr int kWidth = 512;
constexpr int kHeight = 384;

// Writes a fresh slide for each test: a full level with a reduced copy, a second focal plane
// without one, and two associated pictures. The encoded streams are kept so that expected pixels
// come from decoding the very bytes in the file, which leaves the loss of JPEG encoding out of the
// comparison.
class QvxiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.IsValid());
    const Picture plane0 = TissuePicture(kWidth, kHeight, 3, 11);
    // The position in this vector is also the index that Reference() takes, so inserting or
    // reordering directories changes what the tests compare against.
    std::vector<QvxiDirectory> directories(5);
    directories[0].picture = plane0;
    directories[0].focus_points = {{100, 200, -300}, {400, 500, 600}};
    // Shrinking by 4 goes with a lens of 10 against the full level's 40. That quotient is the
    // PyramidRatio of 4 the metadata test expects.
    directories[1].picture = Shrink(plane0, 4);
    directories[1].lens = 10;
    directories[1].nm_per_pixel = 1000;
    directories[2].picture = TissuePicture(kWidth, kHeight, 3, 12);
    directories[2].z = 1000;
    directories[3].picture = TissuePicture(300, 100, 3, 13);
    // A negative lens marks an associated picture instead of a level: -1 is read back as
    // SlideImage and -2.5 as BlobMap. Neither gets a restart index.
    directories[3].lens = -1;
    directories[3].indexed = false;
    directories[4].picture = TissuePicture(64, 48, 3, 14);
    directories[4].lens = -2.5f;
    directories[4].indexed = false;
    WriteQvxiFixture(path_, directories, &streams_);
  }

  // The scale divides the size, so 2 gives a decode at half width and height. It is valid only
  // after SetUp has filled the streams.
  Picture Reference(size_t directory, int scale = 1) const {
    return DecodeJpegFixture(streams_[directory], scale);
  }

  // Must stay declared before path_, whose initializer uses it; members are initialized in
  // declaration order.
  ScratchFolder folder_;
  std::string path_ = folder_ / "slide.qvxi";
  std::vector<Bytes> streams_;
};

// The sizes are asserted first because the pixel comparisons need equal ones. For 8-bit samples 40
// dB is a root mean square error of about 2.55, so the average is held tighter than the single
// worst sample, which may be off by 8. A failed ASSERT leaves this helper only, not the test that
// called it.
void ExpectClose(const Picture& ours, const Picture& expected, double psnr = 40.0) {
  ASSERT_EQ(ours.width, expected.width);
  ASSERT_EQ(ours.height, expected.height);
  EXPECT_LE(MaxDifference(ours, expected), 8);
  EXPECT_GE(Psnr(ours, expected), psnr);
}

TEST_F(QvxiTest, RegionsComeFromTheLevelAndPlaneThatSuitThem) {
  Slide slide(path_);
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.Info("width"), kWidth);
  EXPECT_EQ(slide.Info("height"), kHeight);
  EXPECT_EQ(slide.InfoText("zlayers"), "0,1000");

  ExpectClose(slide.Whole(), Reference(0));
  // The arguments are left, top, source width and height, then output width and height. Equal
  // source and output sizes mean no scaling, so a plain crop is the reference.
  ExpectClose(slide.Region(96, 40, 200, 150, 200, 150), Crop(Reference(0), 96, 40, 200, 150));
  // A quarter of the size comes from the lens-10 level, decoded as it stands.
  ExpectClose(slide.Region(0, 0, kWidth, kHeight, kWidth / 4, kHeight / 4), Reference(1));
  // Half the size from the full level at half scale.
  ExpectClose(slide.Region(0, 0, kWidth, kHeight, kWidth / 2, kHeight / 2), Reference(0, 2), 30);
  // The other plane, by index and by position.
  ExpectClose(slide.Whole({{"zindex", 1}}), Reference(2));
  // 900 lies 100 from the plane at 1000 and 900 from the one at 0, so the nearer plane serves.
  ExpectClose(slide.Region(16, 16, 64, 64, 64, 64, {{"physicalz", 900}}),
              Crop(Reference(2), 16, 16, 64, 64));
}

TEST_F(QvxiTest, ARegionPartlyOutsideTheSlideHoldsTheBackgroundThere) {
  Slide slide(path_);
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  // 64 columns and 32 rows of the request lie outside, which leaves 128 x 96 pixels of slide
  // starting at (64, 32) in the output.
  const Picture region = slide.Region(-64, -32, 192, 128, 192, 128);
  ExpectClose(Crop(region, 64, 32, 128, 96), Crop(Reference(0), 0, 0, 128, 96));
  const uint8_t* corner = region.At(0, 0);
  // The first 32 rows lie above the slide, so they are background across their full width, and the
  // corner pixel stands for its colour. ASSERT stops at the first mismatch instead of reporting
  // thousands.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 192; ++x) {
      ASSERT_EQ(std::memcmp(region.At(x, y), corner, 3), 0) << x << "," << y;
    }
  }
}

TEST_F(QvxiTest, JpegOutputShowsTheSamePicture) {
  Slide slide(path_);
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  const Picture raw = slide.Region(40, 24, 256, 192, 256, 192);
  const Picture jpeg = slide.Region(40, 24, 256, 192, 256, 192, {}, "JPEG");
  ASSERT_EQ(jpeg.width, 256);
  // The output has been through one more lossy encoding, so only an average bound applies, without
  // the limit of 8 on a single sample.
  EXPECT_GE(Psnr(jpeg, raw), 30.0);
}

TEST_F(QvxiTest, MetadataComesFromTheReferenceLevel) {
  Slide slide(path_);
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.Metadata("qvxImage.Format"), "Nivaxo Digital Pathology Image (qvxi)");
  // Compared as numbers, so the count of decimals in the text does not matter.
  EXPECT_EQ(std::stof(slide.Metadata("qvxImage.Lens")), 40.0f);
  EXPECT_EQ(std::stof(slide.Metadata("qvxImage.PyramidRatio")), 4.0f);
  EXPECT_EQ(slide.Metadata("qvxImage.DefaultGamma").substr(0, 3), "1.8");
  EXPECT_EQ(slide.Metadata("qvxImage.HardwareMake"), "Kestravia");
  EXPECT_EQ(slide.Metadata("qvxImage.NoFocusPoints"), "2");
  EXPECT_EQ(slide.Metadata("qvxImage.FocusPoint", {{"PointNo", 0}, {"Axis", 2}}), "-300");
  EXPECT_EQ(slide.Metadata("qvxImage.FocusPoint", {{"PointNo", 1}, {"Axis", 0}}), "400");
  // The two points have numbers 0 and 1 and their axes run from 0 to 2. One past either range
  // yields empty text.
  EXPECT_EQ(slide.Metadata("qvxImage.FocusPoint", {{"PointNo", 2}, {"Axis", 0}}), "");
  EXPECT_EQ(slide.Metadata("qvxImage.FocusPoint", {{"PointNo", 0}, {"Axis", 3}}), "");
  EXPECT_EQ(slide.Metadata("qvxImage.Title"), "slide");
}

TEST_F(QvxiTest, TheOverviewTheLabelAndTheMapAreAssociatedPictures) {
  Slide slide(path_);
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  ExpectClose(slide.Associated("qvxImage.SlideImage"), Reference(3));
  // The label is the overview's left third.
  ExpectClose(slide.Associated("qvxImage.LabelImage"), Crop(Reference(3), 0, 0, 100, 100));
  ExpectClose(slide.Associated("qvxImage.BlobMap"), Reference(4));
}

// A picture of one colour, which tells which level or plane a region was drawn from.
Picture Plain(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  Picture picture(width, height, 3);
  for (size_t i = 0; i < picture.samples.size(); i += 3) {
    picture.samples[i] = red;
    picture.samples[i + 1] = green;
    picture.samples[i + 2] = blue;
  }
  return picture;
}

// Checks the centre pixel only. The test colours differ by 160 in two channels, so a tolerance of
// 6 absorbs JPEG rounding without confusing two levels. An empty picture, as from a failed
// request, counts as no match and is not indexed.
bool ShowsColour(const Picture& picture, const Picture& colour) {
  if (picture.width < 1 || picture.height < 1) return false;
  const uint8_t* centre = picture.At(picture.width / 2, picture.height / 2);
  const uint8_t* expected = colour.At(0, 0);
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int{centre[c]} - int{expected[c]}) > 6) return false;
  }
  return true;
}

TEST(QvxiFileTest, ALevelIsTheLowestLensAtLeastTheRequestedFractionOfTheFullOne) {
  ScratchFolder folder;
  const Picture full = Plain(512, 384, 200, 40, 40);
  const Picture ten = Plain(128, 96, 40, 200, 40);
  const Picture low = Plain(32, 24, 40, 40, 200);
  std::vector<QvxiDirectory> directories(3);
  directories[0].picture = full;
  directories[1].picture = ten;
  directories[1].lens = 10;
  directories[2].picture = low;
  directories[2].lens = 2.5f;
  WriteQvxiFixture(folder / "levels.qvxi", directories);
  Slide slide(folder / "levels.qvxi");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(std::stof(slide.Metadata("qvxImage.PyramidRatio")), 4.0f);

  // Output sizes of the whole slide, the scale being the larger of the two ratios.
  const struct {
    int width, height;
    const Picture* level;
  } cases[] = {
      {512, 384, &full},  // 1.0
      {128, 96, &ten},    // 0.25: 10 >= 40 x 0.25
      {123, 92, &ten},    // 0.24
      {102, 77, &ten},    // 0.2: 2.5 < 8
      {26, 19, &low},     // 0.05
      {1, 1, &low},
  };
  // The lens needed is 40 times the scale, and the lowest lens that reaches it is chosen. For 123
  // x 92 the scale is 123 / 512 = 0.24, which needs 9.6, so 10 serves; for 26 x 19 it needs about
  // 2.03, so 2.5 is enough.
  for (const auto& c : cases) {
    EXPECT_TRUE(ShowsColour(slide.Region(0, 0, 512, 384, c.width, c.height), *c.level))
        << c.width << " x " << c.height;
  }
}

TEST(QvxiFileTest, OfPlanesEquallyNearTheRequestedOneTheEarlierInTheFileServes) {
  ScratchFolder folder;
  const Picture colours[] = {Plain(64, 48, 200, 40, 40), Plain(64, 48, 40, 200, 40),
                             Plain(64, 48, 40, 40, 200)};
  const int32_t planes[] = {-1000, 0, 1000};
  std::vector<QvxiDirectory> directories(3);
  for (size_t i = 0; i < 3; ++i) {
    directories[i].picture = colours[i];
    // One lens for all three directories, so that only the plane can decide which of them is
    // drawn.
    directories[i].lens = 20;
    directories[i].z = planes[i];
  }
  WriteQvxiFixture(folder / "planes.qvxi", directories);
  Slide slide(folder / "planes.qvxi");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.InfoText("zlayers"), "-1000,0,1000");
  // 500 is equally far from 0 and 1000, and -500 from -1000 and 0; in both ties the lower index
  // wins. The other positions have a single nearest plane.
  const struct {
    int32_t z;
    size_t plane;
  } cases[] = {{900, 2}, {500, 1}, {-500, 0}, {-1000, 0}, {0, 1}};
  for (const auto& c : cases) {
    EXPECT_TRUE(ShowsColour(slide.Whole({{"physicalz", c.z}}), colours[c.plane])) << c.z;
  }
  // The reference is the plane nearest 0, which is also the default.
  EXPECT_TRUE(ShowsColour(slide.Whole(), colours[1]));
}

TEST(QvxiFileTest, APlaneLyingElsewhereIsDrawnOverTheSamePhysicalArea) {
  ScratchFolder folder;
  std::vector<QvxiDirectory> directories(2);
  directories[0].picture = TissuePicture(128, 64, 3, 21);
  directories[0].nm_per_pixel = 500;
  // The second plane's centre lies 1000 nm, two pixels, right of the reference's.
  directories[1].picture = TissuePicture(128, 64, 3, 22);
  // The same pixel size as the reference keeps the shift a whole number of pixels, so the region
  // can be compared with an unscaled crop.
  directories[1].nm_per_pixel = 500;
  directories[1].z = 1000;
  directories[1].has_offset = true;
  directories[1].x_offset = 1000;
  std::vector<Bytes> streams;
  WriteQvxiFixture(folder / "offset.qvxi", directories, &streams);
  Slide slide(folder / "offset.qvxi");
  ASSERT_GT(slide.Id(), 0) << slide.Error();

  const Picture region = slide.Whole({{"physicalz", 1000}});
  const Picture plane = DecodeJpegFixture(streams[1]);
  // The slide's column x shows the plane's column x - 2; the two columns left of the plane hold
  // the background.
  ExpectClose(Crop(region, 2, 0, 126, 64), Crop(plane, 0, 0, 126, 64));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 2; ++x) {
      ASSERT_EQ(std::memcmp(region.At(x, y), region.At(0, 0), 3), 0) << x << "," << y;
    }
  }
  // The reference plane is drawn where it is.
  ExpectClose(slide.Whole(), DecodeJpegFixture(streams[0]));
}

TEST(QvxiFileTest, ALevelWiderThanTheFrameHeaderCanSayReadsToItsFarEnd) {
  ScratchFolder folder;
  QvxiDirectory wide;
  // A JPEG frame header holds the width in 16 bits, at most 65535. The 65600 columns do not fit,
  // so the true width has to come from elsewhere.
  wide.picture = TissuePicture(65600, 16, 3, 5);
  Picture reference;
  // The encoder also supplies the expected pixels, since the stream's own header cannot describe
  // the whole width to an ordinary decoder.
  wide.stream = EncodeWideJpegFixture(wide.picture, &reference);
  WriteQvxiFixture(folder / "wide.qvxi", {wide});

  Slide slide(folder / "wide.qvxi");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.Info("width"), 65600);
  // Columns 65400 to 65599, on both sides of the 16-bit limit.
  ExpectClose(slide.Region(65600 - 200, 0, 200, 16, 200, 16),
              Crop(reference, 65600 - 200, 0, 200, 16));
  // Columns 32700 to 32835 span 32768, where a signed 16-bit value would overflow, and the middle
  // of the picture at 32800.
  ExpectClose(slide.Region(32700, 0, 136, 16, 136, 16), Crop(reference, 32700, 0, 136, 16));
}

// The overview's stream is the picture; tags that claim a far wider one must not make the label,
// its left third, a mostly empty buffer of that width.
TEST(QvxiFileTest, TheLabelIsAThirdOfTheOverviewsStreamNotOfItsTags) {
  ScratchFolder folder;
  std::vector<QvxiDirectory> directories(2);
  directories[0].picture = TissuePicture(64, 32, 3, 1);
  // This picture only supplies the size for the tags; the pixels come from the stream set below,
  // which is 48 x 16.
  directories[1].picture = Picture(300000, 1, 3);
  directories[1].lens = -1;
  directories[1].indexed = false;
  const Picture overview = TissuePicture(48, 16, 3, 2);
  directories[1].stream = EncodeJpegFixture(overview, {90, 1, true});
  WriteQvxiFixture(folder / "slide.qvxi", directories);

  Slide slide(folder / "slide.qvxi");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  const Picture decoded = DecodeJpegFixture(directories[1].stream);
  ExpectClose(slide.Associated("qvxImage.SlideImage"), decoded);
  // A third of 48 is 16. Taken from the tags, the label would be 100000 columns wide.
  ExpectClose(slide.Associated("qvxImage.LabelImage"), Crop(decoded, 0, 0, 16, 16));
}

// A level of the scanner's slide file as libtiff writes it, which decides for itself which values
// fit in their entries.
struct LibtiffLevel {
  Picture picture;
  float lens = 40;
  uint32_t nm_per_pixel = 250;
  JpegFixtureSettings jpeg;
  Bytes stream;  // filled by the writer
};

// The levels are not const because each one's encoded stream is stored back into it, for the
// caller to decode as the reference.
void WriteQvxiWithLibtiff(const std::string& path, std::vector<LibtiffLevel>& levels) {
  // The count of -1 together with the pass-count flag makes the restart offsets a variable-length
  // tag, set with a count and a pointer. The other two take a single value.
  static const TIFFFieldInfo kPrivateTags[] = {
      {65421, 1, 1, TIFF_FLOAT, FIELD_CUSTOM, 1, 0, const_cast<char*>("Lens")},
      {65426, -1, -1, TIFF_LONG, FIELD_CUSTOM, 1, 1, const_cast<char*>("RestartOffsets")},
      {65428, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, const_cast<char*>("Signature")},
  };
  // The "l" in the mode asks libtiff for little-endian byte order whatever the host's own.
  TiffHandle tiff(TIFFOpen(path.c_str(), "wl"));
  RequireLibtiff(tiff != nullptr, "open for writing");
  TIFF* t = tiff.get();
  for (LibtiffLevel& level : levels) {
    // Each new directory starts from the standard tags.
    RequireLibtiff(TIFFMergeFieldInfo(t, kPrivateTags, 3) == 0, "private tags");
    const Picture& p = level.picture;
    level.stream = EncodeJpegFixture(p, level.jpeg);
    std::vector<uint32_t> offsets;
    for (uint64_t offset : FindRestartOffsets(level.stream)) {
      offsets.push_back(static_cast<uint32_t>(offset));
    }
    // TIFFSetField is variadic and converts nothing, so each argument must already have the type
    // that libtiff reads for its tag; hence the casts here and below.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    // A pseudo-tag of the JPEG codec, known only once the compression is set, so it has to follow
    // it. 0 writes no shared tables tag, as the stream carries its own.
    TIFFSetField(t, TIFFTAG_JPEGTABLESMODE, 0);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    // One strip spans the whole height, so the complete stream can be written as strip 0.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(p.height));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    // A centimetre is 1e7 nm, so 250 nm per pixel gives 40000 pixels per centimetre.
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 1e7 / level.nm_per_pixel);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 1e7 / level.nm_per_pixel);
    TIFFSetField(t, 65421, static_cast<double>(level.lens));
    TIFFSetField(t, 65426, static_cast<int>(offsets.size()), offsets.data());
    TIFFSetField(t, 65428, uint32_t{0x5eed5eed});
    // The raw call stores the bytes as they are. Encoding through libtiff would produce another
    // stream, to which the offsets collected above would not apply.
    RequireLibtiff(TIFFWriteRawStrip(t, 0, level.stream.data(),
                                     static_cast<tmsize_t>(level.stream.size())) >= 0,
                   "strip");
    RequireLibtiff(TIFFWriteDirectory(t) == 1, "directory");
  }
}

// A level of one restart interval keeps its one offset inside its entry: it reads at every scale,
// and so does the background that a region leaving the slide asks of it.
TEST(QvxiFileTest, ALevelOfOneRestartIntervalReadsItsOffsetFromItsEntry) {
  ScratchFolder folder;
  const Picture full = TissuePicture(128, 128, 3, 31);
  std::vector<LibtiffLevel> levels(3);
  levels[0] = {full, 40, 250, {.quality = 90, .restart_rows = 1}, {}};
  levels[1] = {Shrink(full, 2), 20, 500, {.quality = 90, .restart_rows = 2}, {}};
  levels[2] = {Shrink(full, 4), 10, 1000, {.quality = 90, .restart_rows = 2}, {}};
  const std::string path = folder / "small.qvxi";
  WriteQvxiWithLibtiff(path, levels);
  // Guards the premise of the test: one 4-byte offset fits in the value field of a classic TIFF
  // entry, while two take 8 bytes and are stored elsewhere. The 32-row level has one interval of
  // two 16-row MCU rows, the 64-row level has two.
  ASSERT_EQ(FindRestartOffsets(levels[2].stream).size(), 1u);
  ASSERT_EQ(FindRestartOffsets(levels[1].stream).size(), 2u);

  Slide slide(path);
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  ExpectClose(slide.Whole(), DecodeJpegFixture(levels[0].stream));
  ExpectClose(slide.Region(0, 0, 128, 128, 64, 64), DecodeJpegFixture(levels[1].stream));
  ExpectClose(slide.Region(0, 0, 128, 128, 32, 32), DecodeJpegFixture(levels[2].stream));
  // The smallest level is 32 pixels wide, so 16 is its half and 4 its eighth, the smallest scale
  // libjpeg-turbo decodes to. The single pixel after these goes below that, so only its size is
  // checked.
  ExpectClose(slide.Region(0, 0, 128, 128, 16, 16), DecodeJpegFixture(levels[2].stream, 2));
  ExpectClose(slide.Region(0, 0, 128, 128, 4, 4), DecodeJpegFixture(levels[2].stream, 8));
  EXPECT_EQ(slide.Region(0, 0, 128, 128, 1, 1).width, 1) << slide.Error();
  // Partly and wholly outside: the background comes from the smallest level.
  const Picture outside = slide.Region(-32, -32, 192, 192, 192, 192);
  ASSERT_EQ(outside.width, 192) << slide.Error();
  ExpectClose(Crop(outside, 32, 32, 128, 128), DecodeJpegFixture(levels[0].stream));
  // Starts at 500 on a slide of 128, so all of it is background, which must have the colour seen
  // in the margin of the partly outside region.
  const Picture beyond = slide.Region(500, 500, 64, 64, 32, 32);
  ASSERT_EQ(beyond.width, 32) << slide.Error();
  EXPECT_EQ(std::memcmp(beyond.At(0, 0), outside.At(0, 0), 3), 0);
}

TEST(QvxiFileTest, FilesThatAreNoSlideAreRefused) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    bool indexed, signature;
    float lens;
    const char* error;
  };
  // Each case spoils one property and keeps the others good, so the message shows which check
  // refused the file.
  const Case cases[] = {
      {"no index", false, true, 40, "does not appear to be a valid QVXi file"},
      {"no signature", true, false, 40, "required signature not found"},
      {"no level", true, true, -1, "The file is invalid"},
      // Negative lenses mark associated pictures; one beyond any integer marks none.
      {"a lens beyond any integer", true, true, -9e15f, "The file is invalid"},
  };
  for (const Case& c : cases) {
    QvxiDirectory d;
    d.picture = TissuePicture(64, 32, 3, 1);
    d.indexed = c.indexed;
    d.signature = c.signature;
    d.lens = c.lens;
    const std::string path = folder / (std::string(c.name) + ".qvxi");
    WriteQvxiFixture(path, {d});
    Slide slide(path);
    EXPECT_LT(slide.Id(), 1) << c.name;
    EXPECT_NE(slide.Error().find(c.error), std::string::npos) << c.name << ": " << slide.Error();
  }
}

}  // namespace
