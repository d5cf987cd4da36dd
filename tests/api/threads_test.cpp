// Many host threads on the slides of every format, through the C functions: eight threads read
// one image that nobody has read yet (in a process of its own, the first of its format that is
// read at all), then each opens, reads and closes slides of its own, and every thread must see
// what a single thread sees. Run under ThreadSanitizer, this is the proof that what an image,
// and the process, fills in on first use is safe to share.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/format_slides.h"
#include "api/host.h"
#include "formats/scanner/slide_host.h"
#include "support/scratch_folder.h"

namespace {

using format_slides::Format;
using format_slides::Formats;
using slide_host::ReadFile;
using slide_host::Slide;

constexpr int kThreads = 8;

// Where a slide lies and how a host opens it: by path, or through the callback over its bytes.
struct SlideSource {
  std::string path;
  bool by_path = false;
};

std::unique_ptr<Slide> Open(const SlideSource& source) {
  if (source.by_path) return std::make_unique<Slide>(source.path);
  return std::make_unique<Slide>(source.path, ReadFile(source.path));
}

void AddText(std::string& digest, const std::string& text) {
  digest += text;
  digest += '\n';
}

// A request's outcome as text: its code and, on success, its output's shape and bytes.
void AddOutput(std::string& digest, Request& request) {
  const int32_t code = request.Execute();
  AddText(digest, std::to_string(code));
  if (code != 0) {
    AddText(digest, request.LastText());
    return;
  }
  const auto* start = static_cast<const uint8_t*>(request.Pointer("imagebuffer"));
  digest +=
      std::to_string(request.Int("width")) + "x" + std::to_string(request.Int("height")) + ":";
  digest.append(reinterpret_cast<const char*>(start),
                static_cast<size_t>(request.Int64("buffersize")));
}

using Extras = std::vector<std::pair<std::string, std::string>>;

void AddRegion(std::string& digest, int32_t id, const std::array<int32_t, 6>& r, int32_t z,
               const Extras& extras = {}) {
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", id)
      .Set("left", r[0])
      .Set("top", r[1])
      .Set("sourcewidth", r[2])
      .Set("sourceheight", r[3])
      .Set("width", std::max(r[4], 1))
      .Set("height", std::max(r[5], 1))
      .Set("format", "RGB")
      .Set("zindex", z);
  for (const auto& [name, value] : extras) region.Set(name, value);
  AddOutput(digest, region);
}

// Everything a host would read of a slide, in a fixed order; the regions are read in an order
// that depends on `start`, so that threads begin on different parts of the image.
std::string ReadEverything(int32_t id, int start) {
  std::string digest;
  Request info(QVXR_REQUEST_IMAGE_INFO);
  info.Set("ImageID", id);
  AddText(digest, std::to_string(info.Execute()));
  const int32_t w = info.Int("width");
  const int32_t h = info.Int("height");
  const int32_t planes = info.Int("nozlayers");
  for (const char* name : {"width", "height", "nochannels", "bitsperchannel", "physicalwidth",
                           "physicalheight", "lens", "zlayers"}) {
    AddText(digest, info.String(name));
  }
  const std::vector<std::array<int32_t, 6>> regions = {
      {0, 0, w, h, w, h},                          // the whole image at full scale
      {w / 4, h / 4, w / 2, h / 2, w / 2, h / 2},  // its middle at full scale
      {0, 0, w, h, w / 2, h / 2},                  // at a half
      {0, 0, w, h, w / 5, h / 5},                  // at a fifth
      {w / 2, -h / 4, w, h, w / 3, h / 3},         // leaving the image
  };
  std::vector<std::string> outputs(regions.size());
  for (size_t i = 0; i < regions.size(); ++i) {
    const size_t k = (i + static_cast<size_t>(start)) % regions.size();
    AddRegion(outputs[k], id, regions[k], 0);
  }
  for (const std::string& output : outputs) digest += output;
  AddRegion(digest, id, regions[2], planes - 1);
  AddRegion(digest, id, regions[2], 0, {{"format", "JPEG"}});
  AddRegion(digest, id, regions[1], 0,
            {{"angle", "30"}, {"gamma", "1.5"}, {"sharpen", "1"}, {"bitsperchannel", "16"}});
  AddRegion(digest, id, regions[3], 0, {{"angle", "default"}, {"gamma", "default"}});
  for (const char* key : {"qvxImage.Format", "qvxImage.BackgroundColor", "qvxImage.Lens",
                          "qvxImage.NoFocusPoints", "qvxImage.Title", "qvxImage.Barcode"}) {
    Request metadata(QVXR_REQUEST_METADATA);
    metadata.Set("ImageID", id).Set("metadataname", key);
    AddText(digest, std::to_string(metadata.Execute()));
    AddText(digest, metadata.String("value"));
  }
  for (const char* name : {"qvxImage.SlideImage", "qvxImage.LabelImage"}) {
    Request associated(QVXR_REQUEST_ASSOCIATED_IMAGE);
    associated.Set("ImageID", id).Set("metaimagename", name);
    AddOutput(digest, associated);
  }
  return digest;
}

struct Written {
  std::string name;
  SlideSource source;
  std::string expected;  // what one thread reads, once the threads have read it
};

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.IsValid());
    // Nothing is read here: the first reads of every format in the process are the threads'.
    for (const Format& format : Formats()) {
      ScratchFolder& folder = folders_.emplace_back();
      slides_.push_back({format.name, {format.write(folder), format.by_path}, {}});
    }
  }

  // Runs `work(thread)` on eight threads released together. The gate is a condition variable:
  // std::barrier of GCC 12 for Windows can lose a wake-up and leave a thread waiting for ever.
  static void OnEightThreads(const std::function<void(int)>& work) {
    std::mutex mutex;
    std::condition_variable opened;
    int arrived = 0;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        {
          std::unique_lock lock(mutex);
          if (++arrived == kThreads) {
            opened.notify_all();
          } else {
            opened.wait(lock, [&] { return arrived == kThreads; });
          }
        }
        work(t);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }

  ScratchFolder folder_;
  std::deque<ScratchFolder> folders_;
  std::vector<Written> slides_;
};

TEST_F(ThreadsTest, EightThreadsOnEveryFormatReadWhatOneThreadReads) {
  for (Written& slide : slides_) {
    // One image that nobody has read yet, read by all at once, and only then by one thread.
    const std::unique_ptr<Slide> shared = Open(slide.source);
    ASSERT_GT(shared->Id(), 0) << slide.name << ": " << shared->Error();
    std::vector<std::string> digests(kThreads);
    OnEightThreads([&](int t) { digests[t] = ReadEverything(shared->Id(), t); });
    const std::unique_ptr<Slide> single = Open(slide.source);
    ASSERT_GT(single->Id(), 0) << slide.name << ": " << single->Error();
    slide.expected = ReadEverything(single->Id(), 0);
    // The regions must be readable, or the comparison proves nothing.
    EXPECT_GT(single->Whole().width, 0) << slide.name;
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_TRUE(digests[t] == slide.expected) << slide.name << ", thread " << t;
    }
  }
  // Every thread opens, reads and closes each slide, two threads at a time in the same order, so
  // that the same and different slides are opened and closed while others read.
  std::vector<std::vector<std::string>> mismatches(kThreads);
  OnEightThreads([&](int t) {
    for (size_t i = 0; i < slides_.size(); ++i) {
      const Written& slide = slides_[(i + static_cast<size_t>(t / 2)) % slides_.size()];
      const std::unique_ptr<Slide> own = Open(slide.source);
      if (ReadEverything(own->Id(), t) != slide.expected) mismatches[t].push_back(slide.name);
    }
  });
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << ": " << mismatches[t].front();
  }
}

}  // namespace
