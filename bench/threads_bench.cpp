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

#include "api/host.h"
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

struct Slide {
  std::string path;
  Bytes bytes;  // what the host's callback reads from
  int32_t id = 0;
  ~Slide() {
    if (id > 0) {
      Request close(QVXR_REQUEST_CLOSE_IMAGE);
      close.Set("ImageID", id).Execute();
    }
    std::remove(path.c_str());
  }
};

void ReadRegion(int32_t id, int index) {
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", id)
      .Set("left", index % kColumns * kSide)
      .Set("top", index / kColumns * kSide)
      .Set("sourcewidth", kSide)
      .Set("sourceheight", kSide)
      .Set("width", kSide)
      .Set("height", kSide)
      .Set("format", "RGB");
  if (region.Execute() != 0) std::fprintf(stderr, "%s\n", region.LastText().c_str());
}

// Every `step`-th region of the slide once, shared out among `threads` threads.
void ReadRegions(int32_t id, int threads, int step) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      for (int i = t * step; i < kRegions; i += threads * step) ReadRegion(id, i);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

Contenders Race(std::shared_ptr<Slide> slide) {
  Contenders contenders;
  contenders.ours = [slide] { ReadRegions(slide->id, kThreads, 1); };
  contenders.reference = [slide] { ReadRegions(slide->id, 1, kScaling); };
  return contenders;
}

Contenders QvxiRace() {
  auto slide = std::make_shared<Slide>();
  slide->path = TemporaryPath("threads.qvxi");
  QvxiDirectory level;
  level.picture = TissuePicture(kColumns * kSide, kRows * kSide);
  level.jpeg = {90, 0, true, 256 / 16};
  WriteQvxiFixture(slide->path, {level});
  Request open(QVXR_REQUEST_OPEN_FILE);
  open.Set("filename", slide->path);
  slide->id = open.Execute();
  return Race(slide);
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
  auto slide = std::make_shared<Slide>();
  slide->path = TemporaryPath("threads.svs");
  SlideDirectory level;
  level.picture = TissuePicture(kColumns * kSide, kRows * kSide);
  level.description = "Aperio Image Library v10.0.51\r\n6144x4096 (256x256) JPEG/RGB|AppMag = 20";
  level.tile = 256;
  level.compression = SlideCompression::kJpegStreams;
  level.quality = 90;
  WriteSlideTiff(slide->path, {level});
  slide->bytes = ReadFileBytes(slide->path);
  Request open(QVXR_REQUEST_OPEN_CALLBACK);
  qvxrCallbackReadFunction read = &ReadFromMemory;
  void* callback;
  std::memcpy(&callback, &read, sizeof callback);
  open.Set("filename", "threads.svs")
      .Set64("filesize", static_cast<int64_t>(slide->bytes.size()))
      .SetPointer("fileid", &slide->bytes)
      .SetPointer("callback", callback);
  slide->id = open.Execute();
  if (slide->id < 1) std::fprintf(stderr, "%s\n", open.LastText().c_str());
  return Race(slide);
}

const Comparison kQvxi("Threads/qvxi-512-regions", "one thread / 6", 1.0, QvxiRace);
const Comparison kSvs("Threads/svs-512-regions", "one thread / 6", 1.0, SvsRace);

}  // namespace
