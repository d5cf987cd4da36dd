// A 1024 x 1024 region of a tiled JPEG TIFF (256 x 256 tiles, YCbCr 4:2:0, quality 90, shared
// JPEGTables) through the TIFF reader, against libjpeg-turbo decoding the same sixteen tiles into
// one buffer (accurate transform, box up-sampling), on one thread.

#include <filesystem>
#include <memory>
#include <vector>

#include "comparison.h"
#include "image/image_factory.h"
#include "image/raw_buffer_image.h"
#include "support/jpeg_fixture.h"
#include "support/memory_file.h"
#include "support/picture.h"
#include "support/slide_tiff_fixture.h"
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

// Tiles of libtiff's codec: YCbCr 4:2:0 sharing the JPEGTables.
std::string WriteTiledTiff(const Picture& picture) {
  SlideDirectory directory;
  directory.picture = picture;
  directory.tile = kTile;
  directory.compression = SlideCompression::kJpeg;
  directory.subsampled = true;
  directory.quality = 90;
  std::string path = TemporaryPath("bench_jpeg.tif");
  WriteSlideTiff(path, {directory});
  return path;
}

Contenders Race() {
  auto f = std::make_shared<Fixture>();
  const std::string path = WriteTiledTiff(TissuePicture(kImage, kImage));
  const Bytes file = ReadFileBytes(path);
  int columns = 0;
  f->tiles = ReadJpegTilesWithLibtiff(path, kLeft, kTop, kLeft + kSide, kTop + kSide, columns);
  std::filesystem::remove(path);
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

const Comparison kRegion("TiffJpeg/420/1024-of-256-tiles", "libjpeg-turbo", 0.85, Race);

}  // namespace
