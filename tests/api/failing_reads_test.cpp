// A host whose read callback fails once, at the n-th read, for every n that a small slide of each
// format needs: the request that met the failure reports an error, the same request then
// succeeds, and every result equals that of a host whose reads never fail. Leaks show in the
// sanitizer build's leak check.

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/host.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/qvxi_fixture.h"
#include "support/tiff_fixture.h"

namespace {

struct FailingFile {
  Bytes bytes;
  int reads = 0;
  int fail_at = 0;  // 1-based; 0 never
};

uint8_t QVXR_CALL ReadFailing(void* file_id, int32_t, int32_t, qvxrCallbackReadRequest* read) {
  auto& file = *static_cast<FailingFile*>(file_id);
  if (++file.reads == file.fail_at) return 0;
  if (read->offset > file.bytes.size() || file.bytes.size() - read->offset < read->size) return 0;
  std::memcpy(read->buffer, file.bytes.data() + read->offset, read->size);
  read->filled = 1;
  return 1;
}

void* AsPointer(qvxrCallbackReadFunction function) {
  void* pointer;
  std::memcpy(&pointer, &function, sizeof pointer);
  return pointer;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(Bytes& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bytes Tiff(const Picture& picture, const TiffLayout& layout) {
  const std::string path = TemporaryPath("failing_reads.tif");
  WriteTiffFixture(path, picture, layout);
  Bytes bytes = ReadFile(path);
  std::filesystem::remove(path);
  return bytes;
}

Bytes Qvxi() {
  std::vector<QvxiDirectory> directories(2);
  directories[0].picture = TissuePicture(48, 32, 3, 2);
  directories[1].picture = TissuePicture(16, 8, 3, 3);
  directories[1].lens = -1;
  directories[1].indexed = false;
  const std::string path = TemporaryPath("failing_reads.qvxi");
  WriteQvxiFixture(path, directories);
  Bytes bytes = ReadFile(path);
  std::filesystem::remove(path);
  return bytes;
}

Bytes Png(const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, picture.samples.data(), 0, nullptr);
  Bytes bytes(size);
  png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.samples.data(), 0, nullptr);
  bytes.resize(size);
  return bytes;
}

// Bottom-up rows of 24 bits, padded to four bytes.
Bytes Bitmap(const Picture& picture) {
  const size_t stride = (picture.Stride() + 3) / 4 * 4;
  Bytes file(54 + stride * picture.height, 0);
  file[0] = 'B';
  file[1] = 'M';
  Put(file, 2, static_cast<uint32_t>(file.size()), 4);
  Put(file, 10, 54, 4);
  Put(file, 14, 40, 4);
  Put(file, 18, static_cast<uint32_t>(picture.width), 4);
  Put(file, 22, static_cast<uint32_t>(picture.height), 4);
  Put(file, 26, 1, 2);
  Put(file, 28, 24, 2);
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(&file[54 + (picture.height - 1 - y) * stride], picture.At(0, y), picture.Stride());
  }
  return file;
}

// Columns of 16 pixels after a 64-byte header.
Bytes Ngr(const Picture& picture) {
  Bytes bytes(64, 0);
  Put(bytes, 4, static_cast<uint32_t>(picture.width), 4);
  Put(bytes, 8, static_cast<uint32_t>(picture.height), 4);
  Put(bytes, 12, 16, 4);
  Put(bytes, 24, 64, 4);
  Put(bytes, 36, 4, 2);
  Put(bytes, 38, 24, 2);
  for (int left = 0; left + 16 <= picture.width; left += 16) {
    for (int y = 0; y < picture.height; ++y) {
      bytes.insert(bytes.end(), picture.At(left, y), picture.At(left, y) + 16 * 3);
    }
  }
  return bytes;
}

struct FormatCase {
  const char* name;  // also the file name, whose extension picks the format
  std::function<Bytes()> make;
  const char* associated;  // or null
};

const FormatCase kFormats[] = {
    {"slide.jpg", [] { return EncodeJpegFixture(TissuePicture(40, 24, 3, 1)); }, nullptr},
    {"restarts.jpg",
     [] {
       return EncodeJpegFixture(TissuePicture(40, 24, 3, 1), {90, 1, false});
     },
     nullptr},
    {"strips.tif",
     [] {
       return Tiff(TissuePicture(40, 24, 3, 4), {false, false, 8});
     },
     nullptr},
    {"tiles.tif",
     [] {
       return Tiff(TissuePicture(40, 24, 3, 5), {false, true, 0, 16, 16, 5, 2});
     },
     nullptr},
    {"big.tif",
     [] {
       return Tiff(TissuePicture(24, 20, 1, 6), {true, false, 10, 0, 0, 5});
     },
     nullptr},
    {"slide.png", [] { return Png(TissuePicture(30, 20, 3, 7)); }, nullptr},
    {"slide.bmp", [] { return Bitmap(TissuePicture(30, 20, 3, 8)); }, nullptr},
    {"slide.ngr", [] { return Ngr(TissuePicture(48, 12, 3, 9)); }, nullptr},
    {"slide.qvxi", Qvxi, "qvxImage.SlideImage"},
};

// One request of the sequence: true on success, with its results appended to `results`.
using Step = std::function<bool(int32_t image, std::string& results)>;

bool Info(int32_t image, std::string& results) {
  Request info(QVXR_REQUEST_IMAGE_INFO);
  info.Set("ImageID", image);
  if (info.Execute() != 0) return false;
  results += info.String("allparams") + ":" + std::to_string(info.Int("width")) + "x" +
             std::to_string(info.Int("height")) + ";";
  return true;
}

bool Buffer(Request& request, std::string& results) {
  if (request.Execute() != 0) return false;
  const auto* bytes = static_cast<const char*>(request.Pointer("imagebuffer"));
  results.append(bytes, static_cast<size_t>(request.Int64("buffersize")));
  return true;
}

Step RegionStep(int32_t divisor) {
  return [divisor](int32_t image, std::string& results) {
    Request info(QVXR_REQUEST_IMAGE_INFO);
    info.Set("ImageID", image);
    if (info.Execute() != 0) return false;
    const int32_t width = info.Int("width");
    const int32_t height = info.Int("height");
    Request region(QVXR_REQUEST_REGION);
    region.Set("ImageID", image)
        .Set("left", 0)
        .Set("top", 0)
        .Set("sourcewidth", width)
        .Set("sourceheight", height)
        .Set("width", (width + divisor - 1) / divisor)
        .Set("height", (height + divisor - 1) / divisor)
        .Set("format", "RGB");
    return Buffer(region, results);
  };
}

Step AssociatedStep(const char* name) {
  return [name](int32_t image, std::string& results) {
    Request associated(QVXR_REQUEST_ASSOCIATED_IMAGE);
    associated.Set("ImageID", image).Set("metaimagename", name);
    return Buffer(associated, results);
  };
}

class Host {
 public:
  Host(const std::string& name, FailingFile& file) {
    Request open(QVXR_REQUEST_OPEN_CALLBACK);
    open.Set("filename", name)
        .Set64("filesize", static_cast<int64_t>(file.bytes.size()))
        .SetPointer("fileid", &file)
        .SetPointer("callback", AsPointer(ReadFailing));
    id_ = open.Execute();
    if (id_ < 1) error_ = open.LastText();
  }
  ~Host() {
    if (id_ < 1) return;
    Request close(QVXR_REQUEST_CLOSE_IMAGE);
    close.Set("ImageID", id_).Execute();
  }
  int32_t Id() const { return id_; }
  const std::string& Error() const { return error_; }

 private:
  int32_t id_ = 0;
  std::string error_;
};

class FailingReads : public testing::TestWithParam<FormatCase> {};

TEST_P(FailingReads, EachFailureIsAnErrorAndTheRequestThenSucceeds) {
  const FormatCase& format = GetParam();
  std::vector<Step> steps = {Info, RegionStep(1), RegionStep(2)};
  if (format.associated) steps.push_back(AssociatedStep(format.associated));

  FailingFile file{format.make()};
  std::string expected;
  {
    Host host(format.name, file);
    ASSERT_GT(host.Id(), 0) << host.Error();
    for (const Step& step : steps) ASSERT_TRUE(step(host.Id(), expected));
  }
  const int reads = file.reads;
  ASSERT_GT(reads, 0);
  RecordProperty("reads", reads);

  for (int n = 1; n <= reads; ++n) {
    SCOPED_TRACE("failing read " + std::to_string(n) + " of " + std::to_string(reads));
    file.reads = 0;
    file.fail_at = n;
    int32_t image = 0;
    std::unique_ptr<Host> host = std::make_unique<Host>(format.name, file);
    bool failed = host->Id() < 1;
    if (failed) {
      file.fail_at = 0;
      host = std::make_unique<Host>(format.name, file);
      ASSERT_GT(host->Id(), 0) << "the open fails again";
    }
    image = host->Id();
    std::string results;
    for (const Step& step : steps) {
      std::string step_results;
      if (!step(image, step_results)) {
        EXPECT_FALSE(failed) << "a second failure";
        failed = true;
        file.fail_at = 0;
        step_results.clear();
        ASSERT_TRUE(step(image, step_results)) << "the request fails again";
      }
      results += step_results;
    }
    EXPECT_TRUE(failed) << "the failing read was not reported";
    EXPECT_TRUE(results == expected) << "results differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FailingReads, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& test) {
                           std::string name = test.param.name;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

}  // namespace
