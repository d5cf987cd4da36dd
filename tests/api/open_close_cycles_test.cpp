// A host that opens, reads and closes slides all day: ten thousand cycles on a small slide file
// leave the process with the open files, the heap and the resident memory it had before.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/host.h"
#include "support/picture.h"
#include "support/qvxi_fixture.h"
#include "support/scratch_folder.h"

#if defined(__linux__)
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QVX_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QVX_TEST_SANITIZED 1
#endif

namespace {

constexpr int kCycles = 10000;
#if defined(QVX_TEST_SANITIZED)
// The sanitizers keep freed memory back on purpose; their own leak check watches the heap.
constexpr bool kResidentMemoryCounts = false;
#else
constexpr bool kResidentMemoryCounts = true;
#endif

// One host's cycle: open by path, information, a region, the overview, close.
[[maybe_unused]] void Cycle(const std::string& path) {
  Request open(QVXR_REQUEST_OPEN_FILE);
  open.Set("filename", path);
  const int32_t id = open.Execute();
  ASSERT_GT(id, 0) << open.LastText();
  Request info(QVXR_REQUEST_IMAGE_INFO);
  info.Set("ImageID", id);
  EXPECT_EQ(info.Execute(), 0);
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", id)
      .Set("left", 8)
      .Set("top", 8)
      .Set("sourcewidth", 48)
      .Set("sourceheight", 32)
      .Set("width", 24)
      .Set("height", 16);
  EXPECT_EQ(region.Execute(), 0) << region.LastText();
  Request overview(QVXR_REQUEST_ASSOCIATED_IMAGE);
  overview.Set("ImageID", id).Set("metaimagename", "qvxImage.SlideImage");
  EXPECT_EQ(overview.Execute(), 0) << overview.LastText();
  Request close(QVXR_REQUEST_CLOSE_IMAGE);
  close.Set("ImageID", id);
  EXPECT_EQ(close.Execute(), 0);
}

#if defined(__linux__)
struct Usage {
  size_t open_files = 0;
  size_t heap_bytes = 0;  // handed out by malloc and not freed
  size_t resident_bytes = 0;
};

Usage Measure() {
  Usage usage;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++usage.open_files;
  }
  usage.heap_bytes = mallinfo2().uordblks;
  size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages >> pages;
  usage.resident_bytes = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return usage;
}
#endif

TEST(OpenCloseCycles, LeaveOpenFilesHeapAndMemoryFlat) {
#if defined(__linux__)
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::vector<QvxiDirectory> directories(2);
  directories[0].picture = TissuePicture(64, 48, 3, 7);
  directories[1].picture = TissuePicture(32, 32, 3, 8);
  directories[1].lens = -1;
  directories[1].indexed = false;
  const std::string path = folder / "small.qvxi";
  WriteQvxiFixture(path, directories);
  // The first cycles fill what lives as long as the library: tables, the kernels' choice.
  for (int i = 0; i < 100 && !HasFailure(); ++i) Cycle(path);
  const Usage before = Measure();
  for (int i = 0; i < kCycles && !HasFailure(); ++i) Cycle(path);
  const Usage after = Measure();
  EXPECT_EQ(after.open_files, before.open_files);
  // A leak of a hundred bytes a cycle would pass one megabyte.
  EXPECT_LT(after.heap_bytes, before.heap_bytes + (1 << 20));
  if (kResidentMemoryCounts) {
    EXPECT_LT(after.resident_bytes, before.resident_bytes + (16 << 20));
  }
#else
  GTEST_SKIP() << "counts open files and memory through /proc";
#endif
}

}  // namespace
