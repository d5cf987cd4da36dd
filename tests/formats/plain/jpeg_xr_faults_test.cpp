// The damage that reached each fault of jxrlib that fuzzing found, as bytes set in a stream
// written here and read through the read callback. Every case gives pixels or an error, those
// that jxrlib now refuses give its error, and the sanitizer builds see whether a fault is back.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api/host.h"
#include "formats/plain/jpeg_xr_files.h"
#include "support/slide_host.h"

namespace {

// A container entry, as T.832 A.5 lays it out.
struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};

constexpr uint16_t kCaptionTag = 0x9C9B;
constexpr uint16_t kWidthResolutionTag = 0xBC82;
constexpr uint16_t kTypeByte = 1, kTypeShort = 3;

struct FaultCase {
  const char* fault;
  std::optional<size_t> format;  // of JxrRowsOfEveryFormat, else the lossy RGB picture
  // Bytes set, counted from the image stream's signature.
  std::vector<std::pair<size_t, uint8_t>> stream;
  // An entry that takes the place of the width resolution's.
  std::optional<Entry> entry;
  bool refused;  // by jxrlib, rather than decoded from wrong data
};

const FaultCase kCases[] = {
    // The run bound 15 - location reached 15 once the location wrapped, and indexed past the
    // table of run bins.
    {"significant run", std::nullopt, {{1121, 32}}, std::nullopt, false},
    // The header's colour format (RGB) against the container's (8-bit grey): three samples
    // written for each one-byte pixel.
    {"stream format", 0, {{11, 0x71}}, std::nullopt, true},
    // The internal colour format that has no channels (CMYKDIRECT).
    {"internal colour format", 2, {{16, 0xA0}}, std::nullopt, true},
    // Interleaved alpha in a stream without: its plane's decoder and tables leaked.
    {"alpha plane", 2, {{10, 0xC1}}, std::nullopt, false},
    // A 16-bit shift of 64.
    {"sample shift", 1, {{17, 0x40}}, std::nullopt, true},
    // A caption given as a number was written through as a text.
    {"caption type", 0, {}, Entry{kCaptionTag, kTypeShort, 1, 0x4141}, false},
    // A caption of 4 GB.
    {"caption size", 0, {}, Entry{kCaptionTag, kTypeByte, 0xFFFFFFFF, 8}, false},
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault; }

uint32_t U32At(const Bytes& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);  // little-endian, as the container
  return value;
}

Bytes Damaged(const FaultCase& c) {
  Bytes file = c.format ? EncodeJxrRows(JxrRowsOfEveryFormat(40, 24, 60).at(*c.format), 40, 24)
                        : LossyRgbJxr();
  const char signature[] = "WMPHOTO";
  const auto image = std::search(file.begin(), file.end(), signature, signature + 7);
  EXPECT_NE(image, file.end());
  for (const auto& [offset, value] : c.stream) image[static_cast<long>(offset)] = value;
  if (c.entry) {
    const size_t directory = U32At(file, 4);
    const size_t count = file[directory] | file[directory + 1] << 8;
    bool replaced = false;
    for (size_t at = directory + 2; at < directory + 2 + 12 * count; at += 12) {
      if ((file[at] | file[at + 1] << 8) != kWidthResolutionTag) continue;
      std::memcpy(&file[at], &c.entry->tag, 2);
      std::memcpy(&file[at + 2], &c.entry->type, 2);
      std::memcpy(&file[at + 4], &c.entry->count, 4);
      std::memcpy(&file[at + 8], &c.entry->value, 4);
      replaced = true;
    }
    EXPECT_TRUE(replaced);
  }
  return file;
}

class JpegXrFault : public testing::TestWithParam<FaultCase> {};

TEST_P(JpegXrFault, GivesPixelsOrAnError) {
  const FaultCase& c = GetParam();
  const slide_host::Slide slide("damaged.jxr", Damaged(c));
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  const int32_t width = slide.Info("width");
  const int32_t height = slide.Info("height");
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", slide.Id())
      .Set("left", 0)
      .Set("top", 0)
      .Set("sourcewidth", width)
      .Set("sourceheight", height)
      .Set("width", width)
      .Set("height", height)
      .Set("format", "RGB")
      .Set("rowalignment", 0);
  const int32_t code = region.Execute();
  if (c.refused) {
    EXPECT_LT(code, 0);
    EXPECT_NE(region.LastText().find("qvxJpegXrFileImage::ScaleFromROIToROI(PKImageDecode::"),
              std::string::npos)
        << region.LastText();
  } else if (code == 0) {
    EXPECT_EQ(region.Int64("buffersize"), int64_t{width} * height * 3);
  } else {
    EXPECT_FALSE(region.LastText().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzzing, JpegXrFault, testing::ValuesIn(kCases),
                         [](const auto& param_info) {
                           std::string name = param_info.param.fault;
                           for (char& ch : name) ch = ch == ' ' ? '_' : ch;
                           return name;
                         });

}  // namespace
