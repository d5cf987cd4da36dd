// Regions of one slide (the scanner's slide file, and an SVS slide of JPEG tiles read through the
// callback) read by eight host threads at once against the same regions read by one thread:
// distinct 512 x 512 regions at full scale, so that decoding dominates, through the C functions.
// "ours" is the eight-thread run's time per region; "reference" is the one-thread run's time per
// region divided by 6 (one thread reads every sixth region), so a ratio of 1.0 or less means that
// eight threads read at least 6 times as many regions per second as one.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_slide.h"
#include "comparison.h"
#include "support/picture.h"
#include "support/qvxi_fixture.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kColumns = 12;
constexpr int kRows = 8;
constexpr int kSide = 512;
constexpr int kRegions = kColumns * kRows;
constexpr int kThreads = 8;
constexpr int kScaling = 6;

// Every `step`-th 512-pixel region of the slide once, shared out among `threads` threads.
void ReadRegions(const BenchSlide& slide, int threads, int step) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=, &slide] {
      for (int i = t * step; i < kRegions; i += threads * step) {
        slide.ReadRegion(i % kColumns * kSide, i / kColumns * kSide, kSide, kSide);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
}

// `keep` holds what the slide reads from for as long as the contenders live.
Contenders Race(std::shared_ptr<BenchSlide> slide, std::shared_ptr<const void> keep = nullptr) {
  Contenders contenders;
  contenders.ours = [slide, keep] { ReadRegions(*slide, kThreads, 1); };
  contenders.reference = [slide, keep] { ReadRegions(*slide, 1, kScaling); };
  return contenders;
}

Contenders QvxiRace() {
  const std::string path = TemporaryPath("threads.qvxi");
  QvxiDirectory level;
  level.picture = TissuePicture(kColumns * kSide, kRows * kSide);
  level.jpeg = {90, 0, true, 256 / 16};
  WriteQvxiFixture(path, {level});
  return Race(BenchSlide::OpenFile(path));
}

uint8_t QVXR_CALL ReadFromMemory(void* file_id, int32_t, int32_t, qvxrCallbackReadRequest* read) {
  const Bytes& bytes = *static_cast<const Bytes*>(file_id);
  if (read->offset > bytes.size() || bytes.size() - read->offset < read->size) return 0;
  std::memcpy(read->buffer, bytes.data() + read->offset, read->size);
  read->filled = 1;
  return 1;
}

// Tiles of 256 pixels, each a libjpeg-turbo stream, handed over through the callback.
Contenders SvsRace() {
  const std::string path = TemporaryPath("threads.svs");
  SlideDirectory level;
  level.picture = TissuePicture(kColumns * kSide, kRows * kSide);
  level.description = "Aperio Image Library v10.0.51\r\n6144x4096 (256x256) JPEG/RGB|AppMag = 20";
  level.tile = 256;
  level.compression = SlideCompression::kJpegStreams;
  level.quality = 90;
  WriteSlideTiff(path, {level});
  auto bytes = std::make_shared<Bytes>(ReadFileBytes(path));
  std::remove(path.c_str());
  return Race(BenchSlide::OpenCallback("threads.svs", static_cast<int64_t>(bytes->size()),
                                       bytes.get(), &ReadFromMemory),
              bytes);
}

const Comparison kQvxi("Threads/qvxi-512-regions", "one thread / 6", 1.0, QvxiRace);
const Comparison kSvs("Threads/svs-512-regions", "one thread / 6", 1.0, SvsRace);

}  // namespace
