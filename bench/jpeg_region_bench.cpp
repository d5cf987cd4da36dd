// Regions of an indexed stream against libjpeg-turbo on one thread: tissue at quality 90, a
// 1024 x 1024 region that starts on a restart interval, against the same pixels stored as a plain
// JPEG in memory and decoded whole (scaled at 1/2, 1/4 and 1/8).

#include <memory>
#include <string>

#include "comparison.h"
#include "image/raw_buffer_image.h"
#include "jpeg/indexed/indexed_jpeg_image.h"
#include "jpeg/indexed/jpeg_fixtures.h"
#include "support/jpeg_fixture.h"
#include "support/memory_file.h"
#include "support/picture.h"

namespace {

constexpr int kSide = 1024;
constexpr int kStream = 2048;
constexpr int kLeft = 512;
constexpr int kTop = 512;

struct Fixture {
  std::unique_ptr<qvxIndexedJpegImage> image;
  std::unique_ptr<qvxRawBufferImage> canvas;
  Bytes plain;
  Picture theirs;
};

Contenders Race(int h, int v, int scale) {
  auto f = std::make_shared<Fixture>();
  const Picture tissue = TissuePicture(kStream, kStream);
  JpegFixtureSettings settings;
  settings.quality = 90;
  settings.luma_h = h;
  settings.luma_v = v;
  // 256 pixels per restart interval, so that the region starts on one.
  settings.restart_mcus = 256 / (8 * h);
  const Bytes stream = EncodeJpegFixture(tissue, settings);
  auto file = std::make_unique<MemoryFile>(stream);
  auto index = std::make_unique<qvxRstMarkerIndex>(
      file.get(), std::make_unique<MemoryFile>(jpeg_fixtures::LowWords(FindRestartOffsets(stream))),
      nullptr, 0);
  f->image = std::make_unique<qvxIndexedJpegImage>(std::move(file), std::move(index),
                                                   qvxSize{kStream, kStream});
  f->canvas =
      std::make_unique<qvxRawBufferImage>(qvxSize{kSide / scale, kSide / scale}, kRgb24PixelFormat);
  JpegFixtureSettings plain = settings;
  plain.restart_mcus = 0;
  f->plain = EncodeJpegFixture(Crop(tissue, kLeft, kTop, kSide, kSide), plain);
  f->theirs = Picture(kSide / scale, kSide / scale);
  Contenders contenders;
  contenders.ours = [f] {
    f->image->ScaleFromROIToROI(*f->canvas, {kLeft, kTop, kLeft + kSide, kTop + kSide},
                                f->canvas->GetBounds(), qvxEmptyOptions());
  };
  contenders.reference = [f, scale] {
    DecodeJpegFixtureInto(f->plain, f->theirs, {.scale_denominator = scale});
  };
  return contenders;
}

// The highest acceptable ratio at each scale.
double BarOf(int scale) {
  switch (scale) {
    case 1:
      return 0.80;
    case 8:
      return 0.75;
    default:
      return 0.90;
  }
}

struct Entry {
  const char* sampling;
  int h, v;
};

const bool kRegistered = [] {
  for (const Entry& e : {Entry{"444", 1, 1}, Entry{"420", 2, 2}}) {
    for (int scale : {1, 2, 4, 8}) {
      const std::string name =
          std::string("JpegRegion/") + e.sampling + "/1024-at-1/" + std::to_string(scale);
      new Comparison(name, "libjpeg-turbo", BarOf(scale),
                     [e, scale] { return Race(e.h, e.v, scale); });
    }
  }
  return true;
}();

}  // namespace
