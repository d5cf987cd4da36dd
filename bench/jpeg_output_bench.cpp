// A region returned as JPEG through the C functions on one thread, against libjpeg-turbo doing the
// same work: a 1024 x 1024 region of the scanner's slide file that starts on no block and no
// restart interval, so that its pixels are decoded and encoded again, against the same pixels
// stored as a plain JPEG, decoded and then encoded at the quality of our output (80, 4:2:0).
// Tissue at quality 90, 4:2:0, a restart interval of 256 pixels.

#include <memory>
#include <string>

#include "bench_slide.h"
#include "comparison.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/qvxi_fixture.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kSlide = 4096;
constexpr int kSide = 1024;
// Off the 16-pixel MCU grid in both directions.
constexpr int kLeft = 1027;
constexpr int kTop = 1029;
// The quality at which the library encodes its JPEG output.
constexpr int kOutputQuality = 80;

struct Fixture {
  std::shared_ptr<BenchSlide> slide;
  Bytes plain;
  Picture pixels;
};

Contenders Race() {
  auto f = std::make_shared<Fixture>();
  const std::string path = TemporaryPath("jpeg_output_bench.qvxi");
  const Picture tissue = TissuePicture(kSlide, kSlide);
  QvxiDirectory level;
  level.picture = tissue;
  level.jpeg = {.restart_mcus = 256 / 16};
  WriteQvxiFixture(path, {level});
  f->slide = BenchSlide::OpenFile(path);
  f->plain = EncodeJpegFixture(Crop(tissue, kLeft, kTop, kSide, kSide));
  f->pixels = Picture(kSide, kSide);
  Contenders contenders;
  contenders.ours = [f] { f->slide->ReadRegion(kLeft, kTop, kSide, kSide, "JPEG"); };
  contenders.reference = [f] {
    DecodeJpegFixtureInto(f->plain, f->pixels);
    EncodeJpegFixture(f->pixels, {.quality = kOutputQuality});
  };
  return contenders;
}

const Comparison kUnalignedRegion("JpegOutput/qvxi/1024-unaligned", "libjpeg-turbo decode+encode",
                                  1.0, Race);

}  // namespace
