// Regions of one slide (the scanner's slide file, and an SVS slide of JPEG tiles read through the
// callback) read by eight host threads at once against the same regions read by one thread:
// distinct 512 x 512 regions at full scale, so that decoding dominates, through the C functions.
// "ours" is the time of eight threads reading all 96 regions; "reference" is the time of one
// thread reading every sixth, so a ratio of 1.0 or less means that eight threads read at least 6
// times as many regions per second as one, and the bar of 0.85 asks for seven times.
//
// The same race run by libjpeg-turbo, on the regions stored as plain JPEG streams, tells how far
// the machine itself lets eight threads scale.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_slide.h"
#include "comparison.h"
#include "support/file_bytes.h"
#include "support/jpeg_fixture.h"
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

// Every `step`-th region once, shared out among `threads` threads; `read` takes the region's
// index and the thread's own picture to decode into.
template <typename Read>
void ReadRegions(int threads, int step, const Read& read) {
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=, &read] {
      Picture out(kSide, kSide);
      for (int i = t * step; i < kRegions; i += threads * step) read(i, out);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

// `keep` holds what the slide reads from for as long as the contenders live.
Contenders Race(std::shared_ptr<BenchSlide> slide, std::shared_ptr<const void> keep = nullptr) {
  const auto read = [slide](int i, Picture&) {
    slide->ReadRegion(i % kColumns * kSide, i / kColumns * kSide, kSide, kSide);
  };
  Contenders contenders;
  contenders.ours = [read, keep] { ReadRegions(kThreads, 1, read); };
  contenders.reference = [read, keep] { ReadRegions(1, kScaling, read); };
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

// Each region a plain stream, as the qvxi slide stores its pixels (quality 90, 4:2:0).
Contenders LibjpegRace() {
  const Picture tissue = TissuePicture(kColumns * kSide, kRows * kSide);
  auto streams = std::make_shared<std::vector<Bytes>>();
  for (int i = 0; i < kRegions; ++i) {
    streams->push_back(EncodeJpegFixture(
        Crop(tissue, i % kColumns * kSide, i / kColumns * kSide, kSide, kSide), {90, 0, true}));
  }
  const auto read = [streams](int i, Picture& out) { DecodeJpegFixtureInto((*streams)[i], out); };
  Contenders contenders;
  contenders.ours = [read] { ReadRegions(kThreads, 1, read); };
  contenders.reference = [read] { ReadRegions(1, kScaling, read); };
  return contenders;
}

const Comparison kQvxi("Threads/qvxi-512-regions", "one thread / 6", 0.85, QvxiRace);
const Comparison kSvs("Threads/svs-512-regions", "one thread / 6", 0.85, SvsRace);
const Comparison kLibjpeg("Threads/libjpeg-turbo-512-regions", "one thread / 6", 1.0, LibjpegRace);

}  // namespace
