// Regions of the scanner's slide file through the C functions on one thread, against
// libjpeg-turbo decoding the same pixels: a 1024 x 1024 region at full size, stored as a plain
// JPEG of just that region, and 2048 x 2048 to 1024 x 1024, against a plain 2048 x 2048 JPEG
// decoded at 1/2. Tissue at quality 90, 4:2:0, a restart interval of 256 pixels.
//
// Growth: a 512 x 512 region of a ten-gigapixel file against the same region of a 16-megapixel
// one, both opened through the read callback from files that repeat one restart interval's bytes,
// once the index of each is loaded.

#include <memory>
#include <string>

#include "bench_slide.h"
#include "comparison.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/qvxi_fixture.h"
#include "support/repeated_qvxi_fixture.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kSlide = 4096;
constexpr int kSide = 1024;

struct Fixture {
  std::shared_ptr<BenchSlide> slide;
  Bytes plain;
  Picture theirs;
};

Contenders Race(int source_side) {
  auto f = std::make_shared<Fixture>();
  const std::string path = TemporaryPath("bench.qvxi");
  const Picture tissue = TissuePicture(kSlide, kSlide);
  QvxiDirectory level;
  level.picture = tissue;
  level.jpeg = {.restart_mcus = 256 / 16};
  WriteQvxiFixture(path, {level});
  f->slide = BenchSlide::OpenFile(path);
  constexpr int left = 1024;
  const int scale = source_side / kSide;
  f->plain = EncodeJpegFixture(Crop(tissue, left, left, source_side, source_side));
  f->theirs = Picture(kSide, kSide);
  Contenders contenders;
  contenders.ours = [f, source_side] { f->slide->ReadRegion(left, left, source_side, kSide); };
  contenders.reference = [f, scale] {
    DecodeJpegFixtureInto(f->plain, f->theirs, {.scale_denominator = scale});
  };
  return contenders;
}

// A slide whose bytes the callback makes up as they are asked for.
struct RepeatedSlide {
  static constexpr int kIntervalMcus = 16;
  static constexpr int32_t kSide = 512;

  RepeatedQvxiFile file;
  std::shared_ptr<BenchSlide> slide;

  RepeatedSlide(const Picture& strip, int64_t width, int64_t height)
      : file(strip, width, height, kIntervalMcus, 90),
        slide(BenchSlide::OpenCallback("repeated.qvxi", static_cast<int64_t>(file.Size()), &file,
                                       &Read)) {}

  void ReadRegion(int32_t left, int32_t top) const { slide->ReadRegion(left, top, kSide, kSide); }

  static uint8_t QVXR_CALL Read(void* file_id, int32_t, int32_t, qvxrCallbackReadRequest* read) {
    const auto& file = *static_cast<const RepeatedQvxiFile*>(file_id);
    if (!file.Read(read->offset, {static_cast<uint8_t*>(read->buffer), read->size})) return 0;
    read->filled = 1;
    return 1;
  }
};

Contenders Growth() {
  const Picture strip = TissuePicture(16 * RepeatedSlide::kIntervalMcus, 16, 3, 7);
  // 163,840 x 61,440 pixels, 10.1 gigapixels, against 4,096 x 4,096.
  auto huge = std::make_shared<RepeatedSlide>(strip, 163840, 61440);
  auto small = std::make_shared<RepeatedSlide>(strip, 4096, 4096);
  // The same place within a restart interval and an MCU row, far into the big file.
  constexpr int32_t huge_left = 256 * 500 + 40;
  constexpr int32_t huge_top = 16 * 3000 + 8;
  constexpr int32_t small_left = 256 * 6 + 40;
  constexpr int32_t small_top = 16 * 100 + 8;
  // Loads both indexes.
  huge->ReadRegion(huge_left, huge_top);
  small->ReadRegion(small_left, small_top);
  Contenders contenders;
  contenders.ours = [huge] { huge->ReadRegion(huge_left, huge_top); };
  contenders.reference = [small] { small->ReadRegion(small_left, small_top); };
  return contenders;
}

const Comparison kFullSize("Qvxi/1024-region", "libjpeg-turbo", 0.85, [] { return Race(1024); });
const Comparison kHalfSize("Qvxi/2048-to-1024", "libjpeg-turbo", 0.90, [] { return Race(2048); });

const Comparison kGrowth("Qvxi/512-region-of-10-gigapixels", "16 megapixels", 1.2, Growth);

}  // namespace
