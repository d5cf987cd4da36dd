// A host whose reads fail once, at the n-th read, for every n that a small slide of each format
// needs: the request that met the failure reports an error with a text, the same request then
// succeeds, and every result equals that of a host whose reads never fail. A slide of several
// files is opened as hosts open it, by path or through the callback, and a check on the local
// files counts the reads of every file in its folder with the callback's, so that any read of
// any of its files can be the one that fails. Leaks of memory show in the sanitizer build's leak
// check; images left in use, images registered by a failed open and files left open are checked
// here.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "api/format_slides.h"
#include "api/host.h"
#include "foundation/io/local_file.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/plain_files.h"
#include "support/qvxi_fixture.h"
#include "support/scratch_folder.h"
#include "support/tiff_fixture.h"

namespace {

// The reads of one slide, through the callback and of the files in its folder, numbered from 1.
struct ReadCount {
  std::atomic<int> reads = 0;
  std::atomic<int> fail_at = 0;  // 0: none fails
  std::string failed_file;       // the local file whose read failed, if it was one

  void Restart(int failing) {
    reads = 0;
    fail_at = failing;
    failed_file.clear();
  }
  // False for the read that is to fail.
  bool Next(const std::string& file = {}) {
    if (++reads != fail_at) return true;
    failed_file = file;
    return false;
  }
};

struct FailingFile {
  Bytes bytes;
  ReadCount& count;
};

uint8_t QVXR_CALL ReadFailing(void* file_id, int32_t, int32_t, qvxrCallbackReadRequest* read) {
  auto& file = *static_cast<FailingFile*>(file_id);
  if (!file.count.Next()) return 0;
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

// Makes the reads of local files under the folder count, and fail, with the callback's.
class LocalReadsCounted {
 public:
  LocalReadsCounted(const std::string& folder, ReadCount& count) {
    // The library joins folders with either separator, so the folder's name alone is matched.
    qvxSetLocalReadCheck([folder, &count](const std::string& path) {
      return path.compare(0, folder.size(), folder) != 0 || count.Next(path);
    });
  }
  ~LocalReadsCounted() { qvxSetLocalReadCheck(nullptr); }
  LocalReadsCounted(const LocalReadsCounted&) = delete;
  LocalReadsCounted& operator=(const LocalReadsCounted&) = delete;
};

// The files that this process has open.
size_t OpenFiles() {
  size_t count = 0;
#if defined(__linux__)
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
#endif
  return count;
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

// Writes the slide into the folder and returns the path that the host opens.
using Writer = std::function<std::string(const ScratchFolder&)>;

struct FormatCase {
  const char* name;  // a test name
  Writer write;
  // Files that the slide does without when they cannot be read, by design: the scanner's key-file
  // slides leave out a macro picture that they cannot open, and an optimisation file only speeds
  // regions up. A failing read there goes unreported; the slide then has no macro picture, and
  // every other result is the same.
  std::vector<std::string> optional_files;
  bool by_path = false;  // else through the callback, the slide's other files by path
};

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.name; }

// A slide of one file, made in memory and read through the callback; the file name's extension
// picks the format.
FormatCase OneFile(const char* name, const char* file_name, std::function<Bytes()> make) {
  return {name,
          [file_name, make = std::move(make)](const ScratchFolder& folder) {
            return format_slides::WriteFile(folder, file_name, make());
          },
          {},
          false};
}

// A row of the slides of every format, opened as hosts open it.
FormatCase Shared(const char* name, std::vector<std::string> optional_files = {}) {
  const format_slides::Format& format = format_slides::FormatNamed(name);
  return {name, format.write, std::move(optional_files), format.by_path};
}

const FormatCase kFormats[] = {
    OneFile("jpeg", "slide.jpg", [] { return EncodeJpegFixture(TissuePicture(40, 24, 3, 1)); }),
    OneFile("jpeg restarts", "restarts.jpg",
            [] {
              return EncodeJpegFixture(TissuePicture(40, 24, 3, 1), {90, 1, false});
            }),
    OneFile("tiff strips", "strips.tif",
            [] {
              return Tiff(TissuePicture(40, 24, 3, 4), {false, false, 8});
            }),
    OneFile("tiff tiles", "tiles.tif",
            [] {
              return Tiff(TissuePicture(40, 24, 3, 5), {false, true, 0, 16, 16, 5, 2});
            }),
    OneFile("big tiff", "big.tif",
            [] {
              return Tiff(TissuePicture(24, 20, 1, 6), {true, false, 10, 0, 0, 5});
            }),
    OneFile("png", "slide.png", [] { return PngFile(TissuePicture(30, 20, 3, 7)); }),
    OneFile("bmp", "slide.bmp", [] { return BitmapFile(TissuePicture(30, 20, 3, 8)); }),
    OneFile("ngr", "slide.ngr", [] { return NgrFile(TissuePicture(48, 12, 3, 9), 16); }),
    OneFile("qvxi", "slide.qvxi", Qvxi),
    Shared("tiff lzw tiles"),
    Shared("tiff jpeg tiles"),
    Shared("tiff jpeg 2000"),
    Shared("svs jpeg"),
    Shared("svs jpeg 2000"),
    Shared("scn"),
    Shared("czi"),
    // Whole streams are read before the codec sees a byte, so a failed read never hands it a
    // damaged one.
    Shared("jpeg xr"),
    Shared("qvxis"),
    Shared("vms", {"macro.jpg", "slide.opt"}),
    {"vms through the callback", format_slides::Vms, {"macro.jpg", "slide.opt"}, false},
    Shared("vmu", {"macro.jpg"}),
    Shared("mrxs"),
};

// One request of the sequence: its code, with its results appended to `results` on success and
// its error text in `error` on failure.
struct Step {
  std::function<int32_t(int32_t image, std::string& results, std::string& error)> run;
  const char* associated = nullptr;  // the associated image that it reads, if any
};

int32_t ErrorOf(const Request& request, std::string& error) {
  error = request.LastText();
  return request.LastCode();
}

int32_t Info(int32_t image, std::string& results, std::string& error) {
  Request info(QVXR_REQUEST_IMAGE_INFO);
  info.Set("ImageID", image);
  if (info.Execute() != 0) return ErrorOf(info, error);
  results += info.String("allparams") + ":" + std::to_string(info.Int("width")) + "x" +
             std::to_string(info.Int("height")) + ";";
  return 0;
}

int32_t Buffer(Request& request, std::string& results, std::string& error) {
  if (request.Execute() != 0) return ErrorOf(request, error);
  const auto* bytes = static_cast<const char*>(request.Pointer("imagebuffer"));
  results.append(bytes, static_cast<size_t>(request.Int64("buffersize")));
  return 0;
}

// The whole image, or its middle half, reduced by the divisor, on the plane of that index.
enum class Part { kWhole, kMiddle };

Step RegionStep(Part part, int32_t divisor, int32_t plane) {
  return {[part, divisor, plane](int32_t image, std::string& results, std::string& error) {
    Request info(QVXR_REQUEST_IMAGE_INFO);
    info.Set("ImageID", image);
    if (info.Execute() != 0) return ErrorOf(info, error);
    const int32_t width = info.Int("width");
    const int32_t height = info.Int("height");
    const bool middle = part == Part::kMiddle;
    const int32_t source_width = middle ? std::max(width / 2, 1) : width;
    const int32_t source_height = middle ? std::max(height / 2, 1) : height;
    Request region(QVXR_REQUEST_REGION);
    region.Set("ImageID", image)
        .Set("left", middle ? width / 4 : 0)
        .Set("top", middle ? height / 4 : 0)
        .Set("sourcewidth", source_width)
        .Set("sourceheight", source_height)
        .Set("width", (source_width + divisor - 1) / divisor)
        .Set("height", (source_height + divisor - 1) / divisor)
        .Set("format", "RGB")
        .Set("zindex", plane);
    return Buffer(region, results, error);
  }};
}

Step AssociatedStep(const char* name) {
  return {[name](int32_t image, std::string& results, std::string& error) {
            Request associated(QVXR_REQUEST_ASSOCIATED_IMAGE);
            associated.Set("ImageID", image).Set("metaimagename", name);
            return Buffer(associated, results, error);
          },
          name};
}

class Host {
 public:
  // By path, or through the callback over the file's bytes, with the path for its name.
  Host(const std::string& path, bool by_path, FailingFile& file) {
    Request open(by_path ? QVXR_REQUEST_OPEN_FILE : QVXR_REQUEST_OPEN_CALLBACK);
    open.Set("filename", path);
    if (!by_path) {
      open.Set64("filesize", static_cast<int64_t>(file.bytes.size()))
          .SetPointer("fileid", &file)
          .SetPointer("callback", AsPointer(ReadFailing));
    }
    id_ = open.Execute();
    if (id_ < 1) error_ = open.LastText();
  }
  ~Host() { EXPECT_EQ(Close(), 0) << "the image is still in use"; }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int32_t Id() const { return id_; }
  const std::string& Error() const { return error_; }
  int32_t Close() {
    if (id_ < 1) return 0;
    Request close(QVXR_REQUEST_CLOSE_IMAGE);
    const int32_t code = close.Set("ImageID", id_).Execute();
    id_ = 0;
    return code;
  }

 private:
  int32_t id_ = 0;
  std::string error_;
};

// What a host reads of the slide: its information, the middle of the image at full scale (which
// starts inside tiles and strips), the whole image at two scales (and on the last plane), and
// those associated images that it has.
std::vector<Step> StepsFor(int32_t image) {
  std::vector<Step> steps = {{Info},
                             RegionStep(Part::kMiddle, 1, 0),
                             RegionStep(Part::kWhole, 1, 0),
                             RegionStep(Part::kWhole, 2, 0)};
  Request info(QVXR_REQUEST_IMAGE_INFO);
  info.Set("ImageID", image);
  if (info.Execute() == 0 && info.Int("nozlayers") > 1) {
    steps.push_back(RegionStep(Part::kWhole, 2, info.Int("nozlayers") - 1));
  }
  for (const char* name : {"qvxImage.SlideImage", "qvxImage.LabelImage"}) {
    Request associated(QVXR_REQUEST_ASSOCIATED_IMAGE);
    associated.Set("ImageID", image).Set("metaimagename", name);
    if (associated.Execute() == 0) steps.push_back(AssociatedStep(name));
  }
  return steps;
}

class FailingReads : public testing::TestWithParam<FormatCase> {};

TEST_P(FailingReads, EachFailureIsAnErrorAndTheRequestThenSucceeds) {
  const FormatCase& format = GetParam();
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string path = format.write(folder);
  ReadCount count;
  FailingFile file{ReadFile(path), count};

  std::vector<Step> steps;
  int32_t last_id = 0;
  {
    Host host(path, format.by_path, file);
    ASSERT_GT(host.Id(), 0) << host.Error();
    steps = StepsFor(host.Id());
    last_id = host.Id();
  }
  const LocalReadsCounted counted(folder.Path(), count);
  std::vector<std::string> expected(steps.size());
  {
    count.Restart(0);
    Host host(path, format.by_path, file);
    ASSERT_EQ(host.Id(), last_id + 1) << host.Error();
    last_id = host.Id();
    std::string error;
    for (size_t i = 0; i < steps.size(); ++i) {
      ASSERT_EQ(steps[i].run(host.Id(), expected[i], error), 0) << error;
    }
  }
  const int reads = count.reads;
  ASSERT_GT(reads, 0);
  RecordProperty("reads", reads);
  const size_t open_files = OpenFiles();

  for (int n = 1; n <= reads; ++n) {
    SCOPED_TRACE("failing read " + std::to_string(n) + " of " + std::to_string(reads));
    count.Restart(n);
    auto host = std::make_unique<Host>(path, format.by_path, file);
    bool failed = host->Id() < 1;
    if (failed) {
      EXPECT_FALSE(host->Error().empty()) << "a failed open without a text";
      count.fail_at = 0;
      host = std::make_unique<Host>(path, format.by_path, file);
      ASSERT_GT(host->Id(), 0) << "the open fails again: " << host->Error();
    }
    const auto optional = [&] {
      const std::string& failed_file = count.failed_file;
      return std::any_of(
          format.optional_files.begin(), format.optional_files.end(), [&](const std::string& name) {
            return failed_file.size() > name.size() &&
                   failed_file.compare(failed_file.size() - name.size(), name.size(), name) == 0;
          });
    };
    // Ids are never given out twice, so one that a failed open registered would show here.
    EXPECT_EQ(host->Id(), last_id + 1) << "the failed open left an image behind";
    last_id = host->Id();
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE("request " + std::to_string(i));
      std::string results;
      std::string error;
      int32_t code = steps[i].run(host->Id(), results, error);
      if (optional() && code == QVXR_ERROR_META_IMAGE_NOT_PRESENT &&
          std::string_view(steps[i].associated ? steps[i].associated : "") ==
              "qvxImage.SlideImage") {
        continue;
      }
      if (code == 0) {
        EXPECT_TRUE(results == expected[i]) << "results differ";
        continue;
      }
      EXPECT_FALSE(error.empty()) << "a failed request without a text";
      EXPECT_FALSE(failed) << "a second failure: " << error;
      failed = true;
      count.fail_at = 0;
      results.clear();
      code = steps[i].run(host->Id(), results, error);
      ASSERT_EQ(code, 0) << "the request fails again: " << error;
      EXPECT_TRUE(results == expected[i]) << "results differ";
    }
    EXPECT_TRUE(failed || optional()) << "the failing read was not reported";
    host.reset();
    EXPECT_EQ(OpenFiles(), open_files) << "files left open";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FailingReads, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& test) {
                           std::string name = test.param.name;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

}  // namespace
