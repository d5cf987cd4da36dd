// A 1024 x 1024 region of an SVS slide's full level (256 x 256 JPEG tiles of RGB samples, quality
// 70, shared JPEGTables, as the scanners write them; a smaller level, label and overview beside
// it), read off the tile grid through the slide image, against libjpeg-turbo decoding the
// twenty-five tiles that the region touches (accurate transform), on one thread.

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
// Off the grid, so that the region cuts into five tiles each way.
constexpr int kLeft = 300;
constexpr int kTop = 200;

struct Fixture {
  std::unique_ptr<qvxImage> image;
  std::unique_ptr<qvxRawBufferImage> canvas;
  std::vector<Bytes> tiles;  // complete streams, row by row
  int columns = 0;
  Picture theirs;
};

Bytes WriteSlide(const std::string& path) {
  const Picture full = TissuePicture(kImage, kImage);
  SlideDirectory level;
  level.picture = full;
  level.description = "Aperio Image Library|AppMag = 20|MPP = 0.499";
  level.tile = kTile;
  level.compression = SlideCompression::kJpeg;
  level.ycbcr = false;
  SlideDirectory small = level;
  small.picture = Shrink(full, 4);
  small.description = "Aperio Image Library";
  SlideDirectory label;
  label.picture = NoisePicture(200, 150);
  label.description = "label 200x150";
  label.compression = SlideCompression::kLzw;
  SlideDirectory macro;
  macro.picture = TissuePicture(600, 200);
  macro.description = "macro 600x200";
  macro.compression = SlideCompression::kJpeg;
  WriteSlideTiff(path, {level, small, label, macro});
  return ReadFileBytes(path);
}

Contenders Race() {
  auto f = std::make_shared<Fixture>();
  const std::string path = TemporaryPath("bench.svs");
  const Bytes file = WriteSlide(path);
  f->tiles = ReadJpegTilesWithLibtiff(path, kLeft, kTop, kLeft + kSide, kTop + kSide, f->columns);
  std::filesystem::remove(path);
  f->image = CreateImageFromFile(InMemory("bench.svs", file), true);
  f->canvas = std::make_unique<qvxRawBufferImage>(
      qvxSize{kSide, kSide},
      qvxPixelFormat{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb});
  const int rows = static_cast<int>(f->tiles.size()) / f->columns;
  f->theirs = Picture(f->columns * kTile, rows * kTile);
  Contenders contenders;
  contenders.ours = [f] {
    f->image->ScaleFromROIToROI(*f->canvas, {kLeft, kTop, kLeft + kSide, kTop + kSide},
                                f->canvas->GetBounds(), qvxEmptyOptions());
  };
  contenders.reference = [f] {
    for (size_t i = 0; i < f->tiles.size(); ++i) {
      const int column = static_cast<int>(i) % f->columns;
      const int row = static_cast<int>(i) / f->columns;
      DecodeJpegFixtureInto(f->tiles[i], f->theirs,
                            {.fancy_upsampling = true, .left = column * kTile, .top = row * kTile});
    }
  };
  return contenders;
}

const Comparison kRegion("Svs/1024-region-of-256-tiles", "libjpeg-turbo", 0.95, Race);

}  // namespace
