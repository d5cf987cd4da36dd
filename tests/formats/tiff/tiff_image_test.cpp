/*
 * Compares the pixels that the TIFF image draws with those libtiff reads from the same file,
 * across strips and tiles, compressions, byte orders and both classic and BigTIFF. Generated
 * pictures go through WriteTiffFixture to a temporary file, which is then read both ways; two
 * instantiations feed one parameterised test, first with single strips and later with grids.
 * Unsupported layouts and descriptive tags use files put together by ClassicTiffBytes. Writing is
 * checked in the other direction, with libtiff reading what SaveTiff and Paste produce.
 */
#include "formats/tiff/tiff_image.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <ostream>

#include "formats/tiff/tiff_bytes.h"
#include "formats/tiff/tiff_reader.h"
#include "foundation/io/local_file.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "support/tiff_fixture.h"

namespace {

constexpr qvxPixelFormat kRgb{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb};

// The whole image drawn into an RGB buffer.
Picture Render(qvxImage& image) {
  // The buffer has the image's own size, so nothing is scaled. Grey images come out with three
  // equal channels, which lets them be compared with libtiff's RGB output.
  qvxRawBufferImage out(image.GetPixelSize(), kRgb);
  image.ScaleFromROIToROI(out, image.GetBounds(), out.GetBounds(), qvxEmptyOptions());
  return PictureOf(out);
}

// The name serves as the temporary file's name and as the test's suffix, so within a suite it must
// be unique and hold only letters, digits and underscores.
struct FixtureCase {
  const char* name;
  int width, height, channels;
  TiffLayout layout;
};

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.name; }

class LibtiffFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(LibtiffFixture, ReadsTheSamePixelsAsLibtiff) {
  const FixtureCase& c = GetParam();
  TemporaryFile file(std::string(c.name) + ".tif");
  const Picture picture = TissuePicture(c.width, c.height, c.channels, 7);
  WriteTiffFixture(file.path, picture, c.layout);
  const Picture expected = ReadDirectoryWithLibtiff(file.path, 0);
  // Checks the fixture before the reader: if libtiff does not return the picture that was written,
  // the comparisons below would blame the wrong side.
  ASSERT_EQ(expected, AsRgb(picture)) << "libtiff's own round trip";

  std::unique_ptr<qvxImage> image = OpenImageFromPath(qvxFilename(file.path), true);
  ASSERT_EQ(image->GetPixelSize(), (qvxSize{c.width, c.height}));
  EXPECT_EQ(image->GetNoChannels(), c.channels);
  EXPECT_EQ(Render(*image), expected);

  // A window of the picture through a half-size destination samples the same pixels.
  const qvxRect window{c.width / 4, c.height / 4, c.width / 4 + c.width / 2,
                       c.height / 4 + c.height / 2};
  // The destination is as large as the window, so the scale is 1. For the 37 x 23 case the window
  // runs from (9, 5) to (27, 16), which is 18 x 11 pixels. It starts off the origin, so it also
  // tests reading from inside a row.
  qvxRawBufferImage crop({c.width / 2, c.height / 2}, kRgb);
  image->ScaleFromROIToROI(crop, window, crop.GetBounds(), qvxEmptyOptions());
  EXPECT_EQ(PictureOf(crop), Crop(expected, window.left, window.top, c.width / 2, c.height / 2));
}

// Predictor 1 means none; 2 stores each sample as its difference from the one to its left. With
// `rows` equal to the height the file has a single strip.
TiffLayout Strips(uint16_t compression, uint32_t rows, uint16_t predictor = 1) {
  TiffLayout layout;
  layout.compression = compression;
  layout.rows_per_strip = rows;
  layout.predictor = predictor;
  return layout;
}

// The layout is taken by value, so the caller's copy stays as it was.
TiffLayout Variant(TiffLayout layout, bool big_tiff, bool big_endian) {
  layout.big_tiff = big_tiff;
  layout.big_endian = big_endian;
  return layout;
}

// In each of these cases the rows per strip equal the height, so one strip holds the whole
// picture. Strips that end early are left to the Grids cases.
INSTANTIATE_TEST_SUITE_P(
    SingleStrip, LibtiffFixture,
    testing::Values(FixtureCase{"raw_rgb", 37, 23, 3, Strips(COMPRESSION_NONE, 23)},
                    FixtureCase{"raw_grey_be", 41, 17, 1,
                                Variant(Strips(COMPRESSION_NONE, 17), false, true)},
                    FixtureCase{"raw_rgb_bigtiff_be", 33, 9, 3,
                                Variant(Strips(COMPRESSION_NONE, 9), true, true)},
                    FixtureCase{"lzw_rgb", 61, 45, 3, Strips(COMPRESSION_LZW, 45)},
                    FixtureCase{"lzw_rgb_predictor", 63, 31, 3, Strips(COMPRESSION_LZW, 31, 2)},
                    FixtureCase{"lzw_grey_predictor_bigtiff", 29, 40, 1,
                                Variant(Strips(COMPRESSION_LZW, 40, 2), true, false)},
                    FixtureCase{"lzw_grey_be", 300, 200, 1,
                                Variant(Strips(COMPRESSION_LZW, 200), false, true)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Returns 0 when drawing succeeds, so a layout that is wrongly accepted fails the caller's
// comparison. Exceptions of other types pass through.
uint32_t PixelErrorCode(qvxImage& image) {
  try {
    Render(image);
  } catch (const qvxException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(TiffImage, UnsupportedSampleLayoutsFailWhenTheirPixelsAreAsked) {
  const ClassicTiffBytes b;
  const auto base = [&](uint16_t channels) {
    // A 4 x 2 image, uncompressed, in one strip. The 48 bytes are more than the cases need (4 x 2
    // x 3 = 24 at most), so a short strip cannot be the cause of the error. Offset 0 places the
    // strip over the header, which does no harm as no pixel is meant to be decoded.
    return std::vector<TagBytes>{b.Long(256, {4}),         b.Long(257, {2}), b.Short(259, {1}),
                                 b.Short(277, {channels}), b.Long(278, {2}), b.Long(273, {0}),
                                 b.Long(279, {48})};
  };
  struct Case {
    const char* name;
    std::vector<TagBytes> extra;
    uint16_t channels;
  };
  const Case cases[] = {
      {"16-bit grey", {b.Short(258, {16}), b.Short(262, {1})}, 1},
      {"no BitsPerSample (1 bit)", {b.Short(262, {1})}, 1},
      {"separate planes", {b.Short(258, {8, 8, 8}), b.Short(262, {2}), b.Short(284, {2})}, 3},
      {"palette", {b.Short(258, {8}), b.Short(262, {3})}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TagBytes> tags = base(c.channels);
    tags.insert(tags.end(), c.extra.begin(), c.extra.end());
    // Build keeps the order it is given, and the extra tags were added at the end, though some
    // have lower numbers than those of the base.
    std::sort(tags.begin(), tags.end(), [](auto& x, auto& y) { return x.tag < y.tag; });
    TemporaryFile file("layout.tif");
    WriteBytes(file.path, b.Build({tags}, -1, Bytes(48, 0x55)));
    std::unique_ptr<qvxImage> image = OpenImageFromPath(qvxFilename(file.path), true);
    // Opening needs only the directory; the refusal is expected from drawing.
    EXPECT_EQ(image->GetPixelSize(), (qvxSize{4, 2})) << "opens for its size";
    EXPECT_EQ(PixelErrorCode(*image), qvxImageErrorCode::kUnsupportedFile);
  }
}

TEST(TiffImage, KeepsDescriptiveTagsAndThePhysicalSize) {
  const ClassicTiffBytes b(true);
  const auto build = [&](uint32_t strip_offset) {
    // No Compression tag: the default, none.
    return b.Build(
        {{b.Long(256, {100}), b.Long(257, {50}), b.Short(258, {8}), b.Short(262, {1}),
          b.Ascii(270, "a slide"), b.Ascii(271, "Maker"), b.Long(273, {strip_offset}),
          b.Long(278, {0xFFFFFFFF}), b.Long(279, {5000}), b.Rational(282, 10, 1),
          b.Rational(283, 10, 1), b.Short(296, {3}), b.Ascii(306, "2021:03:04 05:06:07")}},
        -1, Bytes(5000, 1));
  };
  TemporaryFile file("meta.tif");
  // Built twice: the first pass, with offset 0, serves to measure the file. The offset is stored
  // inline, so its value does not alter the size, and the strip starts 5000 bytes (100 x 50 grey
  // samples) before the end.
  WriteBytes(file.path, build(static_cast<uint32_t>(build(0).size() - 5000)));

  qvxLocalFile local(file.path);
  qvxTiffReader reader(local);
  // Moves the reader to the first directory, from which CreateImage then makes its image.
  reader.ReadNextIFD();
  std::unique_ptr<qvxImage> inner = reader.CreateImage(true);
  // Ten pixels per centimetre make each pixel 1 mm, or 1000000 nm. The 100 x 50 pixels thus span
  // 100000000 x 50000000 nm, centred on the origin.
  EXPECT_EQ(inner->GetPhysicalBounds(), (qvxRect{-50000000, -25000000, 50000000, 25000000}));

  qvxTiffImage image(std::make_unique<qvxLocalFile>(file.path));
  const qvxOptions& none = qvxEmptyOptions();
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kHardwareMake, none).ToString(), "Maker");
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kDescription, none).ToString(), "a slide");
  // TIFF writes dates with colons, "2021:03:04 05:06:07"; the property holds the ISO 8601 form.
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kCreationDateTime, none).ToString(),
            "2021-03-04T05:06:07");
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kFormat, none).ToString(),
            "Tagged Image File Format (tiff)");
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kTitle, none).ToString(),
            qvxFilename(file.path).GetTitle());
  EXPECT_EQ(image.GetPhysicalBounds(), (qvxRect{})) << "the TIFF image's own bounds stay zero";
  EXPECT_EQ(Render(image), Picture(100, 50, 3, 1)) << "RowsPerStrip 2^32 - 1 is one strip";
}

TEST(TiffImage, LibtiffReadsWhatSaveTiffWrites) {
  TemporaryFile file("saved.tif");
  {
    // Leaves a file much longer than the one to be saved, so that old bytes kept behind the new
    // end would show in its size. The enclosing block closes the stream, and so flushes it, before
    // SaveTiff opens the same path.
    std::ofstream longer(file.path, std::ios::binary);
    longer << std::string(100000, 'x');
  }
  const Picture picture = TissuePicture(3, 2, 3, 3);
  qvxRawBufferImage source = ImageOf(picture);
  source.SetPhysicalBounds({0, 0, 300000, 200000});
  source.SaveTiff(file.path, qvxEmptyOptions());
  // The directory starts at byte 70 and ends the file: a 2-byte count, 13 entries of 12 bytes and
  // a 4-byte link, 232 bytes in all.
  EXPECT_EQ(std::filesystem::file_size(file.path), 70u + 2 + 13 * 12 + 4) << "cut at its end";
  // ImageOf holds BGR samples; the file is RGB.
  Picture rgb = picture;
  // Swaps the first and third sample of each of the 3 x 2 = 6 pixels.
  for (int i = 0; i < 6; ++i) std::swap(rgb.samples[i * 3], rgb.samples[i * 3 + 2]);
  EXPECT_EQ(ReadDirectoryWithLibtiff(file.path, 0), rgb);

  std::unique_ptr<qvxImage> image = OpenImageFromPath(qvxFilename(file.path), true);
  EXPECT_EQ(Render(*image), rgb);
  TIFF* tiff = TIFFOpen(file.path.c_str(), "r");
  // Ends the test on a null handle, which the libtiff calls below cannot take.
  ASSERT_NE(tiff, nullptr);
  float x_resolution = 0;
  uint16_t unit = 0;
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x_resolution);
  TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  // 300000 nm over 3 pixels is 0.1 mm per pixel, hence 100 pixels per centimetre.
  EXPECT_EQ(x_resolution, 100.0f);
  EXPECT_EQ(unit, RESUNIT_CENTIMETER);
  TIFFClose(tiff);
}

TEST(TiffImage, PastingRewritesTheFile) {
  TemporaryFile file("pasted.tif");
  const Picture first = TissuePicture(20, 10, 3, 1);
  WriteTiffFixture(file.path, first, Strips(COMPRESSION_LZW, 10));
  qvxTiffImage image(std::make_unique<qvxLocalFile>(file.path));
  qvxRawBufferImage source = ImageOf(TissuePicture(3, 1, 3, 2));
  image.Paste(source, qvxEmptyOptions());
  // The same object is asked again without reopening the file, so it must have replaced the 20 x
  // 10 size it was opened with.
  EXPECT_EQ(image.GetPixelSize(), (qvxSize{3, 1}));
  // Ten entries here, against thirteen in the saved file above, whose source was given a physical
  // size. The LZW file that stood here before must leave nothing behind the directory.
  EXPECT_EQ(std::filesystem::file_size(file.path), 45u + 2 + 10 * 12 + 4);
  EXPECT_EQ(Render(image), ReadDirectoryWithLibtiff(file.path, 0));
}

}  // namespace

namespace {

// Square tiles. TIFF requires the sides to be multiples of 16.
TiffLayout Tiles(uint16_t compression, uint32_t size, uint16_t predictor = 1) {
  TiffLayout layout;
  layout.compression = compression;
  layout.tile_width = size;
  layout.tile_height = size;
  layout.predictor = predictor;
  return layout;
}

// More cases for the same LibtiffFixture test, now with several strips or tiles whose last ones
// are only partly filled. 23 rows in strips of 5 make five strips, the last of 3 rows; 45 x 35 in
// tiles of 16 makes a 3 x 3 grid, whose right column uses 13 pixels of each row and whose bottom
// row uses 3 lines.
INSTANTIATE_TEST_SUITE_P(
    Grids, LibtiffFixture,
    testing::Values(FixtureCase{"raw_rgb_strips", 37, 23, 3, Strips(COMPRESSION_NONE, 5)},
                    FixtureCase{"raw_grey_strips_bigtiff_be", 50, 33, 1,
                                Variant(Strips(COMPRESSION_NONE, 8), true, true)},
                    FixtureCase{"lzw_rgb_strips_predictor_be", 71, 40, 3,
                                Variant(Strips(COMPRESSION_LZW, 7, 2), false, true)},
                    FixtureCase{"lzw_grey_strips_bigtiff", 64, 65, 1,
                                Variant(Strips(COMPRESSION_LZW, 16), true, false)},
                    FixtureCase{"raw_rgb_tiles", 45, 35, 3, Tiles(COMPRESSION_NONE, 16)},
                    FixtureCase{"lzw_rgb_tiles_predictor_bigtiff_be", 70, 50, 3,
                                Variant(Tiles(COMPRESSION_LZW, 32, 2), true, true)},
                    FixtureCase{"lzw_grey_tiles", 33, 47, 1, Tiles(COMPRESSION_LZW, 16)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
