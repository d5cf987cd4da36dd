// Damaged JPEG XR data read as a host reads it, through the read callback: a thousand copies each
// of a JPEG XR file, a CZI mosaic of JPEG XR sub-blocks and a TIFF of JPEG XR tiles, one to four
// bytes changed in each, read at several scales. Every read must give pixels or an error; the
// sanitizer builds also see any access that jxrlib makes out of bounds.

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "api/host.h"
#include "formats/plain/jpeg_xr_files.h"
#include "image/geometry.h"
#include "support/slide_host.h"

namespace {

constexpr int kMutations = 1000;

struct Tally {
  int pixels = 0;
  int errors = 0;
  int unopened = 0;
  int decoder_errors = 0;  // of the errors and failed opens, those that jxrlib reported

  void Count(const std::string& error) {
    ASSERT_FALSE(error.empty());
    if (error.find("qvxJpegXrFileImage::") != std::string::npos) ++decoder_errors;
  }
};

// The whole of the intact image at 1, 1/2, 1/4 and 1/8 of its size, and a corner at full scale.
// The damaged file may say it is another size; the host asks for the same pixels.
void ReadAtScales(const slide_host::Slide& slide, qvxSize intact, Tally& tally) {
  const int32_t width = intact.width;
  const int32_t height = intact.height;
  struct Read {
    int32_t source_width, source_height, width, height;
  };
  const Read reads[] = {{width, height, width, height},
                        {width, height, (width + 1) / 2, (height + 1) / 2},
                        {width, height, (width + 3) / 4, (height + 3) / 4},
                        {width, height, (width + 7) / 8, (height + 7) / 8},
                        {width / 2 + 1, height / 2 + 1, width / 2 + 1, height / 2 + 1}};
  for (const Read& r : reads) {
    Request region(QVXR_REQUEST_REGION);
    region.Set("ImageID", slide.Id())
        .Set("left", 0)
        .Set("top", 0)
        .Set("sourcewidth", r.source_width)
        .Set("sourceheight", r.source_height)
        .Set("width", r.width)
        .Set("height", r.height)
        .Set("format", "RGB")
        .Set("rowalignment", 0);
    const int32_t code = region.Execute();
    if (code == 0) {
      ++tally.pixels;
      ASSERT_NE(region.Pointer("imagebuffer"), nullptr);
      ASSERT_EQ(region.Int64("buffersize"), int64_t{r.width} * r.height * 3);
      continue;
    }
    ++tally.errors;
    ASSERT_LT(code, 0);
    tally.Count(region.LastText());
  }
}

Tally ReadMutations(const std::string& name, const Bytes& file, uint32_t seed) {
  Tally tally;
  qvxSize size;
  {
    const slide_host::Slide intact(name, file);
    EXPECT_GT(intact.Id(), 0) << intact.Error();
    size = {intact.Info("width"), intact.Info("height")};
    ReadAtScales(intact, size, tally);
    EXPECT_EQ(tally.errors, 0) << "the intact file";
  }
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> position(0, file.size() - 1);
  std::uniform_int_distribution<int> changes(1, 4), value(0, 255);
  for (int i = 0; i < kMutations; ++i) {
    Bytes damaged = file;
    for (int n = changes(random); n > 0; --n) {
      damaged[position(random)] = static_cast<uint8_t>(value(random));
    }
    const slide_host::Slide slide(name, damaged);
    if (slide.Id() < 1) {
      // A CZI file decodes sub-blocks as it opens, for its background colour.
      ++tally.unopened;
      tally.Count(slide.Error());
      continue;
    }
    ReadAtScales(slide, size, tally);
    EXPECT_EQ(slide.Refused(), 0) << "mutation " << i;
    if (testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "mutation " << i;
      break;
    }
  }
  return tally;
}

// The three kinds of file, each its own case so that they run side by side.
struct DamagedKind {
  const char* name;
  Bytes (*write)();
};

const DamagedKind kKinds[] = {
    {"picture.jxr", LossyRgbJxr},
    {"mosaic.czi", [] { return JpegXrCzi(TissuePicture(64, 64, 3, 182), 32, {.quantiser = 8}); }},
    {"tiles.tif", [] { return JpegXrTiff(TissuePicture(64, 64, 3, 183), 32); }},
};

void PrintTo(const DamagedKind& kind, std::ostream* out) { *out << kind.name; }

class JpegXrDamage : public testing::TestWithParam<DamagedKind> {};

TEST_P(JpegXrDamage, GivesPixelsOrAnErrorForEveryDamagedFile) {
  const DamagedKind& kind = GetParam();
  const Tally tally = ReadMutations(kind.name, kind.write(), 1);
  // Enough damage reaches jxrlib for the test to mean something.
  EXPECT_GT(tally.decoder_errors, 20);
  EXPECT_GT(tally.pixels, 500);
  RecordProperty("reads", std::to_string(tally.pixels) + " pixels, " +
                              std::to_string(tally.errors) + " errors, " +
                              std::to_string(tally.unopened) + " not opened, " +
                              std::to_string(tally.decoder_errors) + " of them by jxrlib");
}

INSTANTIATE_TEST_SUITE_P(Files, JpegXrDamage, testing::ValuesIn(kKinds),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           return name.substr(name.find('.') + 1);
                         });

}  // namespace
