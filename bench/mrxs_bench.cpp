// Mirax slides against libjpeg-turbo on one thread. A 1024 x 1024 region of level 0 (camera images
// of 4 x 4 stored JPEG images of 256 x 256 pixels at quality 90, overlapping) against decoding
// every stored image that the region meets; and opening a slide of 100,000 stored images against
// one of 10,000, which must cost about ten times as much, not more.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comparison.h"
#include "foundation/io/local_file.h"
#include "image/image_factory.h"
#include "image/raw_buffer_image.h"
#include "support/jpeg_fixture.h"
#include "support/mrxs_writer.h"
#include "support/picture.h"
#include "support/scratch_folder.h"

namespace {

constexpr int kSide = 1024;

std::unique_ptr<qvxImage> Open(const std::string& path) {
  return CreateImageFromFile(std::make_unique<qvxLocalFile>(path), true);
}

struct RegionFixture {
  ScratchFolder folder;
  std::unique_ptr<qvxImage> slide;
  std::unique_ptr<qvxRawBufferImage> canvas;
  std::vector<std::string> covered;
  Picture scratch;
  qvxRect region;
};

Contenders RaceRegion() {
  auto f = std::make_shared<RegionFixture>();
  MrxsSlideSpec spec = MakeMrxsScan(4, 3, -1, false, 256);
  spec.quality = 90;
  std::vector<MrxsWrittenTile> tiles;
  f->slide = Open(WriteMrxsSlide(f->folder.Path(), "bench", spec, &tiles));
  const qvxSize size = f->slide->GetPixelSize();
  const int left = size.width / 2 - kSide / 2;
  const int top = size.height / 2 - kSide / 2;
  f->region = {left, top, left + kSide, top + kSide};
  for (MrxsWrittenTile& tile : tiles) {
    if (tile.left < f->region.right && tile.left + spec.tile_width > f->region.left &&
        tile.top < f->region.bottom && tile.top + spec.tile_height > f->region.top) {
      f->covered.push_back(std::move(tile.jpeg));
    }
  }
  f->canvas = std::make_unique<qvxRawBufferImage>(qvxSize{kSide, kSide}, kDefaultPixelFormat);
  f->scratch = Picture(spec.tile_width, spec.tile_height);
  return {[f] {
            f->slide->ScaleFromROIToROI(*f->canvas, f->region, f->canvas->GetBounds(),
                                        qvxEmptyOptions());
          },
          [f] {
            for (const std::string& stream : f->covered)
              DecodeJpegFixtureInto(
                  {reinterpret_cast<const uint8_t*>(stream.data()), stream.size()}, f->scratch,
                  {.fancy_upsampling = true});
          }};
}

// Cameras on a plain overlapping grid, every stored image naming the same small stream.
MrxsSlideSpec ManyTiles(int cameras_x, int cameras_y) {
  MrxsSlideSpec spec;
  spec.cameras_x = cameras_x;
  spec.cameras_y = cameras_y;
  spec.levels = 3;
  spec.same_stream = true;
  spec.records_per_page = 1000;
  const int step = spec.divisions * spec.tile_width - 8;
  for (int row = 0; row < cameras_y; ++row) {
    for (int column = 0; column < cameras_x; ++column) {
      spec.cameras.push_back({true, column * step, row * step});
    }
  }
  spec.scene = TissuePicture(256, 256);
  return spec;
}

struct OpenFixture {
  ScratchFolder folder;
  std::string large;
  std::string small;
};

Contenders RaceOpen() {
  auto f = std::make_shared<OpenFixture>();
  f->large = WriteMrxsSlide(f->folder.Path(), "large", ManyTiles(125, 50));  // 100,000 images
  f->small = WriteMrxsSlide(f->folder.Path(), "small", ManyTiles(25, 25));   // 10,000
  return {[f] { Open(f->large); }, [f] { Open(f->small); }};
}

const bool kRegistered = [] {
  new Comparison("MrxsRegion/1024-at-1", "libjpeg-turbo on the tiles", 0.75, RaceRegion);
  new Comparison("MrxsOpen/100000-tiles", "10,000 tiles", 12.0, RaceOpen);
  return true;
}();

}  // namespace
