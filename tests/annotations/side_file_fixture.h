// A folder with a slide file in it, the side file's name beside it, and the few file helpers
// that the side-file tests share.

#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "annotations/side_file_document.h"
#include "image/file_image.h"
#include "support/slide_stub.h"

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The frame that an image's listing uses.
inline qvxAnnotationTransform FrameOf(qvxFileImage& image) {
  const qvxPhysicalInfo info = image.GetPhysicalInfo();
  return {{info.centre_x, info.centre_y, info.nm_per_pixel_x, info.nm_per_pixel_y}, info.lens};
}

class SideFile : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    folder_ =
        std::filesystem::temp_directory_path() /
        ("qvx_annotations_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + std::to_string(counter++) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    slide_ = (folder_ / "case12.qvxi").string();
    WriteAll(slide_, "slide");
    side_ = slide_ + ".qvxa";
    lock_ = qvxAnnotationLockFileName(side_);
  }
  void TearDown() override {
    namespace fs = std::filesystem;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    std::error_code ignored;
    if (fs::exists(side_)) fs::permissions(side_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_, ignored);
  }

  std::unique_ptr<SlideStub> Open(float lens = 20) const {
    return std::make_unique<SlideStub>(slide_, lens);
  }

  // The names in the folder: only the slide, its side file and the lock file ever stay.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  void ExpectNoStrayFiles() const {
    for (const std::string& name : Names()) {
      EXPECT_TRUE(name == "case12.qvxi" || name == "case12.qvxi.qvxa" ||
                  name == "case12.qvxi.qvxa.lock")
          << name;
    }
  }

  std::filesystem::path folder_;
  std::string slide_;
  std::string side_;
  std::string lock_;
};

// The ids of the listed records, in file order.
inline std::multiset<std::string> IdsOf(const qvxAnnotationList& list) {
  std::multiset<std::string> ids;
  for (const auto& state : list) ids.insert(state->id);
  return ids;
}
