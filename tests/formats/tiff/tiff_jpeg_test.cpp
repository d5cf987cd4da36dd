// JPEG-compressed TIFF strips and tiles, written by libtiff with shared JPEGTables, against the
// pixels libtiff decodes from the same file.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "foundation/error_matchers.h"
#include "foundation/io/local_file.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/raw_buffer_image.h"
#include "support/file_bytes.h"
#include "support/jpeg_fixture.h"
#include "support/memory_file.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"
#include "support/tiff_handle.h"

namespace {

constexpr qvxPixelFormat kRgb{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb};

struct JpegTiffLayout {
  uint32_t rows_per_strip = 0;  // strips of this many rows; 0 with tiles
  uint32_t tile = 0;            // square tiles of this side
  bool ycbcr = true;            // PhotometricInterpretation YCbCr 4:2:0, else RGB or grey
};

// libtiff takes RGB samples and writes YCbCr 4:2:0 streams itself, at quality 90.
void WriteJpegTiff(const std::string& path, const Picture& picture, const JpegTiffLayout& layout) {
  SlideDirectory directory;
  directory.picture = picture;
  directory.tile = layout.tile;
  directory.rows_per_strip = layout.rows_per_strip;
  directory.compression = SlideCompression::kJpeg;
  directory.ycbcr = layout.ycbcr;
  directory.subsampled = true;
  directory.quality = 90;
  WriteSlideTiff(path, {directory});
}

// libtiff's own decode goes through libjpeg's smoothing up-sampler, which our decoder does not
// use; this one takes libtiff's raw strips or tiles with its JPEGTables to libjpeg-turbo with
// box up-sampling, scaled by 1 / `factor`, and places them as libtiff does.
Picture DecodeTilesWithLibjpeg(const std::string& path, int factor) {
  TiffHandle tiff(TIFFOpen(path.c_str(), "r"));
  RequireLibtiff(tiff != nullptr, "open for reading");
  TIFF* t = tiff.get();
  uint32_t width = 0, height = 0, tile_width = 0, tile_height = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  const bool tiled = TIFFIsTiled(t) != 0;
  if (tiled) {
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tile_height);
  } else {
    tile_width = width;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &tile_height);
  }
  uint32_t tables_size = 0;
  const uint8_t* tables = nullptr;
  RequireLibtiff(TIFFGetField(t, TIFFTAG_JPEGTABLES, &tables_size, &tables) == 1, "JPEGTables");
  const uint32_t count = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  const uint32_t columns = (width + tile_width - 1) / tile_width;
  uint64_t* byte_counts = nullptr;
  RequireLibtiff(
      TIFFGetField(t, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &byte_counts) == 1,
      "byte counts");
  const int f = factor;
  Picture result((static_cast<int>(width) + f - 1) / f, (static_cast<int>(height) + f - 1) / f, 3);
  for (uint32_t k = 0; k < count; ++k) {
    const auto size = static_cast<tmsize_t>(byte_counts[k]);
    Bytes raw(static_cast<size_t>(size));
    RequireLibtiff((tiled ? TIFFReadRawTile(t, k, raw.data(), size)
                          : TIFFReadRawStrip(t, k, raw.data(), size)) == size,
                   "raw tile");
    // The tables without their EOI, then the tile without its SOI.
    Bytes stream(tables, tables + tables_size - 2);
    stream.insert(stream.end(), raw.begin() + 2, raw.end());
    const Picture tile = AsRgb(DecodeJpegFixture(stream, f));
    const int left = static_cast<int>(k % columns * tile_width) / f;
    const int top = static_cast<int>(k / columns * tile_height) / f;
    for (int y = 0; y < tile.height && top + y < result.height; ++y) {
      const int n = std::min(tile.width, result.width - left);
      std::copy_n(tile.At(0, y), static_cast<size_t>(n) * 3, result.At(left, top + y));
    }
  }
  return result;
}

// The source rectangle drawn into an RGB buffer of the given size.
Picture Draw(qvxImage& image, qvxRect source, qvxSize size) {
  qvxRawBufferImage out(size, kRgb);
  image.ScaleFromROIToROI(out, source, out.GetBounds(), qvxEmptyOptions());
  return PictureOf(out);
}

void ExpectClose(const Picture& actual, const Picture& expected, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  EXPECT_LE(MaxDifference(actual, expected), 3);
  EXPECT_GE(Psnr(actual, expected), 40.0);
}

struct JpegCase {
  const char* name;
  int width, height, channels;
  JpegTiffLayout layout;
  bool in_memory;
};

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const JpegCase& c, std::ostream* out) { *out << c.name; }

class JpegTiff : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegTiff, DecodesAsLibtiffDoes) {
  const JpegCase& c = GetParam();
  TemporaryFile file(std::string(c.name) + ".tif");
  WriteJpegTiff(file.path, TissuePicture(c.width, c.height, c.channels, 5), c.layout);
  const Picture expected = DecodeTilesWithLibjpeg(file.path, 1);

  std::unique_ptr<qvxImage> image =
      c.in_memory ? CreateImageFromFile(InMemory("slide.tif", ReadFileBytes(file.path)), true)
                  : CreateImageFromFile(std::make_unique<qvxLocalFile>(file.path), true);
  ASSERT_EQ(image->GetPixelSize(), (qvxSize{c.width, c.height}));
  EXPECT_EQ(image->GetNoChannels(), c.channels);
  const Picture whole = Draw(*image, image->GetBounds(), image->GetPixelSize());
  ExpectClose(whole, expected, "whole");
  // Against libtiff's own decode, whose up-sampler smooths chroma, only the ratio is close.
  EXPECT_GE(Psnr(whole, ReadDirectoryWithLibtiff(file.path, 0)), 40.0);

  // A window that starts inside a tile and ends in the edge tiles.
  const int left = c.width / 3;
  const int top = c.height / 3 + 1;
  const int width = c.width - left;
  const int height = c.height - top;
  ExpectClose(Draw(*image, {left, top, c.width, c.height}, {width, height}),
              Crop(expected, left, top, width, height), "window");

  // Reduced reads over whole squares of the factor, edge tiles included.
  for (int factor : {2, 4}) {
    const int w = c.width / 4 * 4;
    const int h = c.height / 4 * 4;
    ExpectClose(Draw(*image, {0, 0, w, h}, {w / factor, h / factor}),
                Crop(DecodeTilesWithLibjpeg(file.path, factor), 0, 0, w / factor, h / factor),
                factor == 2 ? "1/2" : "1/4");
  }
}

JpegTiffLayout Tiles(uint32_t side, bool ycbcr) { return {0, side, ycbcr}; }
JpegTiffLayout Strips(uint32_t rows, bool ycbcr) { return {rows, 0, ycbcr}; }

INSTANTIATE_TEST_SUITE_P(
    Layouts, JpegTiff,
    testing::Values(JpegCase{"tiles_ycbcr", 301, 203, 3, Tiles(64, true), false},
                    JpegCase{"tiles_ycbcr_in_memory", 301, 203, 3, Tiles(64, true), true},
                    JpegCase{"tiles_rgb", 257, 130, 3, Tiles(128, false), true},
                    JpegCase{"tiles_grey", 150, 99, 1, Tiles(32, false), false},
                    JpegCase{"one_row_of_tiles", 200, 50, 3, Tiles(64, true), true},
                    JpegCase{"strips_ycbcr", 150, 101, 3, Strips(32, true), false},
                    JpegCase{"strips_rgb_in_memory", 97, 75, 3, Strips(16, false), true},
                    JpegCase{"single_strip", 90, 70, 3, Strips(70, true), true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The components of each tile's frame and scan headers renumbered 1, 2, 3: a stream that names no
// colour space of its own, as some scanners write RGB tiles.
Bytes RenumberComponents(const std::string& path) {
  Bytes bytes = ReadFileBytes(path);
  TiffHandle tiff(TIFFOpen(path.c_str(), "r"));
  RequireLibtiff(tiff != nullptr, "open for reading");
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  TIFFGetField(tiff.get(), TIFFTAG_TILEOFFSETS, &offsets);
  TIFFGetField(tiff.get(), TIFFTAG_TILEBYTECOUNTS, &counts);
  for (uint32_t k = 0; k < TIFFNumberOfTiles(tiff.get()); ++k) {
    size_t at = static_cast<size_t>(offsets[k]);
    const size_t end = at + static_cast<size_t>(counts[k]);
    for (bool scan = false; !scan && at + 10 < end; ++at) {
      if (bytes[at] != 0xFF || (bytes[at + 1] != 0xC0 && bytes[at + 1] != 0xDA)) continue;
      scan = bytes[at + 1] == 0xDA;
      // SOF0: length, precision, height, width, count, then 3 bytes a component; SOS: length,
      // count, then 2 bytes a component.
      const size_t first = at + (scan ? 5 : 10);
      for (int c = 0; c < 3; ++c) bytes[first + static_cast<size_t>(c) * (scan ? 2 : 3)] = 1 + c;
    }
  }
  return bytes;
}

TEST(JpegTiffColour, StreamsWithoutColourSpaceFollowThePhotometricInterpretation) {
  TemporaryFile file("unnamed_rgb.tif");
  WriteJpegTiff(file.path, TissuePicture(100, 70, 3, 9), Tiles(64, false));
  const Bytes renumbered = RenumberComponents(file.path);
  WriteBytes(file.path, renumbered);
  // libtiff takes RGB JPEG samples as they stand.
  const Picture expected = ReadDirectoryWithLibtiff(file.path, 0);
  std::unique_ptr<qvxImage> image = CreateImageFromFile(InMemory("rgb.tif", renumbered), true);
  ExpectClose(Draw(*image, image->GetBounds(), image->GetPixelSize()), expected, "RGB");
}

// Where the first directory's JPEGTables lie in a little-endian classic file: the entry's value
// field and the tables' offset.
struct TablesPlace {
  size_t field = 0;
  size_t at = 0;
  size_t size = 0;
};

TablesPlace FindJpegTables(const Bytes& file) {
  const auto word = [&](size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | file.at(at + static_cast<size_t>(i));
    return value;
  };
  const size_t ifd = word(4, 4);
  for (uint32_t i = 0, count = word(ifd, 2); i < count; ++i) {
    const size_t entry = ifd + 2 + 12 * static_cast<size_t>(i);
    if (word(entry, 2) == TIFFTAG_JPEGTABLES)
      return {entry + 8, word(entry + 8, 4), word(entry + 4, 4)};
  }
  throw std::runtime_error("no JPEGTables");
}

// The first marker segment of the tables with the code, from its 0xFF.
size_t FindSegment(const Bytes& file, const TablesPlace& tables, uint8_t code) {
  for (size_t at = tables.at; at + 1 < tables.at + tables.size; ++at) {
    if (file[at] == 0xFF && file[at + 1] == code) return at;
  }
  throw std::runtime_error("no such segment");
}

// Damaged shared tables fail the open: they are read as the header of every tile.
TEST(JpegTiffTables, DamagedTablesFailTheOpen) {
  TemporaryFile file("damaged_tables.tif");
  WriteJpegTiff(file.path, TissuePicture(100, 70, 3, 9), Tiles(32, true));
  const Bytes intact = ReadFileBytes(file.path);
  const TablesPlace tables = FindJpegTables(intact);
  ASSERT_NO_THROW(CreateImageFromFile(InMemory("intact.tif", intact), true));
  const struct {
    const char* name;
    void (*damage)(Bytes&, const TablesPlace&);
    uint32_t code;
  } cases[] = {
      {"no start of image", [](Bytes& b, const TablesPlace& t) { b[t.at + 1] = 0x00; },
       qvxImageErrorCode::kJpeg},
      {"no end of image", [](Bytes& b, const TablesPlace& t) { b[t.at + t.size - 1] = 0x00; },
       qvxImageErrorCode::kJpeg},
      {"a quantisation table longer than the tables",
       [](Bytes& b, const TablesPlace& t) {
         const size_t dqt = FindSegment(b, t, 0xDB);
         b[dqt + 2] = b[dqt + 3] = 0xFF;
       },
       qvxImageErrorCode::kJpeg},
      {"Huffman codes that overflow their lengths",
       [](Bytes& b, const TablesPlace& t) {
         const size_t dht = FindSegment(b, t, 0xC4);
         b[dht + 5] = 3;  // three codes of one bit
       },
       qvxImageErrorCode::kJpeg},
      {"tables beyond the end of the file",
       [](Bytes& b, const TablesPlace& t) {
         const uint32_t beyond = static_cast<uint32_t>(b.size()) - 4;
         for (int i = 0; i < 4; ++i) b[t.field + i] = static_cast<uint8_t>(beyond >> (8 * i));
       },
       qvxErrorCode::kFileRead},
  };
  for (const auto& c : cases) {
    Bytes damaged = intact;
    c.damage(damaged, tables);
    SCOPED_TRACE(c.name);
    EXPECT_QVX_ERROR(CreateImageFromFile(InMemory("damaged.tif", damaged), true), c.code);
  }
}

}  // namespace
