// Regions of one slide read by eight host threads at once against the same regions read by one
// thread: distinct 512 x 512 regions at full scale, so that decoding dominates, through the C
// functions. "ours" is the eight-thread run's time per region; "reference" is the one-thread
// run's time per region divided by 6 (one thread reads every sixth region), so a ratio of 1.0 or
// less means that eight threads read at least 6 times as many regions per second as one.

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/host.h"
#include "comparison.h"
#include "support/picture.h"
#include "support/qvxi_fixture.h"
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

const Comparison kQvxi("Threads/qvxi-512-regions", "one thread / 6", 1.0, QvxiRace);

}  // namespace
