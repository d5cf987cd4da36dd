// A 1024 x 1024 region of a CZI mosaic of 256-pixel JPEG sub-blocks against libjpeg-turbo
// decoding the sixteen sub-blocks that the region covers, on one thread.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comparison.h"
#include "image/image_factory.h"
#include "image/raw_buffer_image.h"
#include "support/czi_writer.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kSlide = 2048;
constexpr int kTile = 256;
constexpr int kRegion = 1024;
constexpr int kLeft = 512;
constexpr int kTop = 512;

// Shared by both contenders' closures, so the slide and its file last until the later of the two
// is destroyed.
struct Fixture {
  std::string path;
  std::unique_ptr<qvxImage> image;
  std::unique_ptr<qvxRawBufferImage> canvas;
  std::vector<Bytes> covered;  // the streams of the sub-blocks inside the region
  Picture theirs{kTile, kTile};

  // Members are destroyed only after this body, so the image is released by hand first; otherwise
  // the file would be removed while the image still existed.
  ~Fixture() {
    image.reset();
    std::filesystem::remove(path);
  }
};

Contenders Race() {
  auto f = std::make_shared<Fixture>();
  const Picture tissue = TissuePicture(kSlide, kSlide);
  CziFixture czi;
  int m = 0;
  for (int y = 0; y < kSlide; y += kTile) {
    for (int x = 0; x < kSlide; x += kTile) {
      CziSubBlock b;
      b.x = x;
      b.y = y;
      b.width = b.height = kTile;
      // Numbers the sub-blocks row by row, 0 to 63 for a grid of 8 x 8.
      b.m = m++;
      b.compression = 1;
      b.data = EncodeJpegFixture(Crop(tissue, x, y, kTile, kTile), {.quality = 90});
      // Testing the top left corner is enough because the region's edges are multiples of the tile
      // size: x passes at 512, 768, 1024 and 1280, as does y, which gives the sixteen streams.
      const bool inside = x >= kLeft && x < kLeft + kRegion && y >= kTop && y < kTop + kRegion;
      // Copied here, before the sub-block and its data are moved away.
      if (inside) f->covered.push_back(b.data);
      czi.sub_blocks.push_back(std::move(b));
    }
  }
  f->path = TemporaryPath("bench.czi");
  WriteBytes(f->path, WriteCzi(czi));
  f->image = OpenImageFromPath(qvxFilename(f->path), true);
  f->canvas = std::make_unique<qvxRawBufferImage>(qvxSize{kRegion, kRegion}, kRgb24PixelFormat);
  Contenders contenders;
  contenders.ours = [f] {
    f->image->ScaleFromROIToROI(*f->canvas, {kLeft, kTop, kLeft + kRegion, kTop + kRegion},
                                f->canvas->GetBounds(), qvxEmptyOptions());
  };
  contenders.reference = [f] {
    // Each stream overwrites the same tile-sized picture, so the reference pays for decoding but
    // not for assembling a region.
    for (const Bytes& stream : f->covered) DecodeJpegFixtureInto(stream, f->theirs);
  };
  return contenders;
}

const Comparison kCziRegion("CziRegion/jpeg-256/1024-at-1", "libjpeg-turbo", 0.85, Race);

}  // namespace
