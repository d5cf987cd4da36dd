// A 1024 x 1024 region of a tiled JPEG TIFF (256 x 256 tiles, YCbCr 4:2:0, quality 90, shared
// JPEGTables) through the TIFF reader, against libjpeg-turbo decoding the same sixteen tiles into
// one buffer (accurate transform, box up-sampling), on one thread.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include <tiffio.h>

#include "comparison.h"
#include "formats/plain/memory_file.h"
#include "image/image_factory.h"
#include "image/raw_buffer_image.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kSide = 1024;
constexpr int kImage = 2048;
constexpr int kTile = 256;
constexpr int kLeft = 512;
constexpr int kTop = 512;

struct Fixture {
  std::unique_ptr<qvxImage> image;
  std::unique_ptr<qvxRawBufferImage> canvas;
  std::vector<Bytes> tiles;  // complete streams, row by row
  Picture theirs;
};

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("libtiff: ") + what);
}

Bytes WriteTiledTiff(const Picture& picture) {
  const std::string path = TemporaryPath("bench_jpeg.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  Require(t != nullptr, "open for writing");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(t, TIFFTAG_JPEGQUALITY, 90);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
  TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  TIFFSetField(t, TIFFTAG_TILEWIDTH, kTile);
  TIFFSetField(t, TIFFTAG_TILELENGTH, kTile);
  for (int ty = 0; ty < picture.height; ty += kTile) {
    for (int tx = 0; tx < picture.width; tx += kTile) {
      const Picture tile = Crop(picture, tx, ty, kTile, kTile);
      Require(TIFFWriteTile(t, const_cast<uint8_t*>(tile.samples.data()), static_cast<uint32_t>(tx),
                            static_cast<uint32_t>(ty), 0, 0) > 0,
              "tile");
    }
  }
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(path);
  return bytes;
}

// The tiles of the region as libjpeg-turbo takes them: the tables, then the tile after its SOI.
std::vector<Bytes> RegionTiles(const Bytes& file) {
  const std::string path = TemporaryPath("bench_jpeg_read.tif");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  TIFF* t = TIFFOpen(path.c_str(), "r");
  Require(t != nullptr, "open for reading");
  uint32_t tables_size = 0;
  const uint8_t* tables = nullptr;
  Require(TIFFGetField(t, TIFFTAG_JPEGTABLES, &tables_size, &tables) == 1, "JPEGTables");
  uint64_t* counts = nullptr;
  TIFFGetField(t, TIFFTAG_TILEBYTECOUNTS, &counts);
  std::vector<Bytes> streams;
  for (int y = kTop; y < kTop + kSide; y += kTile) {
    for (int x = kLeft; x < kLeft + kSide; x += kTile) {
      const uint32_t k =
          TIFFComputeTile(t, static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, 0);
      Bytes raw(static_cast<size_t>(counts[k]));
      TIFFReadRawTile(t, k, raw.data(), static_cast<tmsize_t>(raw.size()));
      Bytes stream(tables, tables + tables_size - 2);
      stream.insert(stream.end(), raw.begin() + 2, raw.end());
      streams.push_back(std::move(stream));
    }
  }
  TIFFClose(t);
  std::filesystem::remove(path);
  return streams;
}

Contenders Race() {
  auto f = std::make_shared<Fixture>();
  const Bytes file = WriteTiledTiff(TissuePicture(kImage, kImage));
  f->tiles = RegionTiles(file);
  f->image = CreateImageFromFile(InMemory("bench.tif", file), true);
  f->canvas = std::make_unique<qvxRawBufferImage>(
      qvxSize{kSide, kSide},
      qvxPixelFormat{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb});
  f->theirs = Picture(kSide, kSide);
  Contenders contenders;
  contenders.ours = [f] {
    f->image->ScaleFromROIToROI(*f->canvas, {kLeft, kTop, kLeft + kSide, kTop + kSide},
                                f->canvas->GetBounds(), qvxEmptyOptions());
  };
  contenders.reference = [f] {
    constexpr int kPerRow = kSide / kTile;
    for (size_t i = 0; i < f->tiles.size(); ++i) {
      DecodeJpegFixtureInto(f->tiles[i], f->theirs,
                            {.left = static_cast<int>(i % kPerRow) * kTile,
                             .top = static_cast<int>(i / kPerRow) * kTile});
    }
  };
  return contenders;
}

const Comparison kRegion("TiffJpeg/420/1024-of-256-tiles", "libjpeg-turbo", 1.5, Race);

}  // namespace
