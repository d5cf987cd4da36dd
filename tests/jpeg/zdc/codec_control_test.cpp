// The codec's control around its coders: how a read or write that stopped with status 1 goes on,
// what a read hands back and when, the order of a write's checks, where a read that only parses
// may end, a caller's own working fields, and what a memory output that runs full keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "jpeg/zdc/codec.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"

namespace {

// One record for the life of a test, freed at its end.
struct Record {
  Record() { zdcInit(properties); }
  ~Record() { zdcFree(properties); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  void Stream(const Bytes& stream) {
    properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
    properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  }
  void Image(Picture& picture, ZdcColor colour) {
    properties.image_buffer = picture.samples.data();
    properties.image_width = picture.width;
    properties.image_height = picture.height;
    properties.image_channels = picture.channels;
    properties.image_color = colour;
  }
  // A write of `picture` into `out`, whose size is the capacity.
  void Write(const Picture& picture, ZdcColor colour, Bytes& out) {
    Image(const_cast<Picture&>(picture), colour);
    Stream(out);
    properties.jpeg_width = static_cast<uint32_t>(picture.width);
    properties.jpeg_height = static_cast<uint32_t>(picture.height);
  }
  JPEG_PROPERTIES properties;
};

// The marker codes of a stream's segments, up to its first scan header and its last marker.
std::vector<int> Markers(const Bytes& stream) {
  std::vector<int> markers;
  size_t i = 0;
  while (i + 1 < stream.size() && stream[i] == 0xFF) {
    const int marker = stream[i + 1];
    markers.push_back(marker);
    if (marker == 0xD8 || marker == 0xD9) {
      i += 2;
      continue;
    }
    if (marker == 0xDA || i + 3 >= stream.size()) break;
    i += 2 + static_cast<size_t>(stream[i + 2] << 8 | stream[i + 3]);
  }
  if (stream.size() >= 2 && stream[stream.size() - 2] == 0xFF && markers.back() != 0xD9) {
    markers.push_back(stream.back());
  }
  return markers;
}

// The frame header's component identifiers and factors, as {id, h, v}.
std::vector<std::array<int, 3>> FrameComponents(const Bytes& stream) {
  for (size_t i = 0; i + 9 < stream.size(); ++i) {
    if (stream[i] != 0xFF || (stream[i + 1] != 0xC0 && stream[i + 1] != 0xC2)) continue;
    std::vector<std::array<int, 3>> components;
    for (int c = 0; c < stream[i + 9]; ++c) {
      const size_t at = i + 10 + 3 * static_cast<size_t>(c);
      components.push_back({stream[at], stream[at + 1] >> 4, stream[at + 1] & 15});
    }
    return components;
  }
  return {};
}

// Interrupted reads: status 1 keeps the scan and clears `resume_scan`; the next call goes on with
// that scan, to the end when the caller leaves `resume_scan` cleared.
struct ResumeCase {
  const char* name;
  JpegFixtureSettings settings;
  ZdcIOType type;
  ZdcRect region;  // Empty: the whole image.
  bool smooth;
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class ResumedRead : public testing::TestWithParam<ResumeCase> {};

TEST_P(ResumedRead, TheNextCallFinishesTheKeptScan) {
  const ResumeCase& c = GetParam();
  const Bytes stream = EncodeJpegFixture(TissuePicture(101, 67, 3, 11), c.settings);
  const int scale = c.type == ZdcIOType::kReadHalfMemory ? 2 : 1;
  const int width = c.region.Empty() ? (101 + scale - 1) / scale : c.region.right - c.region.left;
  const int height = c.region.Empty() ? (67 + scale - 1) / scale : c.region.bottom - c.region.top;
  auto read = [&](Picture& out, Record& record) {
    record.Stream(stream);
    record.Image(out, ZdcColor::kRgb);
    record.properties.smooth_upsampling = c.smooth ? 1 : 0;
    record.properties.roi = c.region;
    return zdcRead(record.properties, c.type);
  };
  Picture whole(width, height, 3);
  Record plain;
  const int32_t whole_status = read(whole, plain);
  ASSERT_EQ(whole_status, c.region.Empty() ? 0 : 2);

  // Stopped after a few MCUs, then called again as the codec left the record.
  Picture parts(width, height, 3);
  Record record;
  record.properties.resume_scan = 1;
  ASSERT_EQ(read(parts, record), 1);
  EXPECT_EQ(record.properties.resume_scan, 0u);
  for (int stop = 0; stop < 3; ++stop) {
    record.properties.resume_scan = 1;
    ASSERT_EQ(zdcRead(record.properties, c.type), 1);
  }
  EXPECT_EQ(zdcRead(record.properties, c.type), whole_status);
  EXPECT_EQ(parts, whole);

  // A call into other pixels starts afresh.
  Picture first(width, height, 3);
  Picture second(width, height, 3);
  Record moved;
  moved.properties.resume_scan = 1;
  ASSERT_EQ(read(first, moved), 1);
  moved.properties.resume_scan = 1;
  ASSERT_EQ(read(second, moved), 1);
  EXPECT_EQ(zdcRead(moved.properties, c.type), whole_status);
  EXPECT_EQ(second, whole);

  // A kept scan is dropped by a call without `resume_scan` whose region is all zero.
  if (c.region.Empty()) {
    Picture again(width, height, 3);
    Record restarted;
    restarted.properties.resume_scan = 1;
    ASSERT_EQ(read(again, restarted), 1);
    std::fill(again.samples.begin(), again.samples.end(), 0);
    restarted.properties.roi = {};
    EXPECT_EQ(zdcRead(restarted.properties, c.type), 0);
    EXPECT_EQ(again, whole);
  }
}

JpegFixtureSettings Sampled(int h, int v, bool progressive = false) {
  JpegFixtureSettings settings;
  settings.luma_h = h;
  settings.luma_v = v;
  settings.progressive = progressive;
  return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Codec, ResumedRead,
    testing::Values(
        ResumeCase{"box420", Sampled(2, 2), ZdcIOType::kReadMemory, {}, false},
        ResumeCase{"smooth422", Sampled(2, 1), ZdcIOType::kReadMemory, {}, true},
        ResumeCase{"region444", Sampled(1, 1), ZdcIOType::kReadMemory, {17, 9, 90, 60}, false},
        ResumeCase{"half420", Sampled(2, 2), ZdcIOType::kReadHalfMemory, {}, false},
        ResumeCase{"progressive420", Sampled(2, 2, true), ZdcIOType::kReadMemory, {}, false}),
    [](const testing::TestParamInfo<ResumeCase>& param) { return std::string(param.param.name); });

// Interrupted writes: status 1 after every MCU, the last one included, then 0 with the end of
// image; the MCU's far edges in the region's right and bottom, its left and top as they were.
TEST(InterruptedWrite, StopsAfterEveryMcuTheLastIncluded) {
  const Picture picture = TissuePicture(16, 13, 3, 6);  // 2 x 2 MCUs of 8 x 8
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    auto start = [&](Record& record, Bytes& out) {
      record.Write(picture, ZdcColor::kRgb, out);
      record.properties.jpeg_subsampling = 0;
      record.properties.progressive = progressive ? 1 : 0;
    };
    Bytes whole(65536);
    {
      Record record;
      start(record, whole);
      ASSERT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), 0);
      whole.resize(record.properties.jpeg_buffer_size);
    }

    Bytes stream(65536);
    Record record;
    start(record, stream);
    record.properties.roi = {5, 7, 0, 0};
    std::vector<int32_t> statuses;
    std::vector<std::pair<int, int>> edges;
    for (int call = 0; call < 6; ++call) {
      record.properties.resume_scan = 1;
      const int32_t status = zdcWrite(record.properties, ZdcIOType::kWriteMemory);
      statuses.push_back(status);
      if (status != 1) break;
      EXPECT_EQ(record.properties.resume_scan, 0u);
      EXPECT_EQ(record.properties.roi.left, 5);
      EXPECT_EQ(record.properties.roi.top, 7);
      edges.emplace_back(record.properties.roi.right, record.properties.roi.bottom);
    }
    EXPECT_EQ(statuses, (std::vector<int32_t>{1, 1, 1, 1, 0}));
    EXPECT_EQ(edges, (std::vector<std::pair<int, int>>{{8, 8}, {16, 8}, {8, 13}, {16, 13}}));
    stream.resize(record.properties.jpeg_buffer_size);
    EXPECT_EQ(stream, whole);

    // Left without `resume_scan`, the next call writes the rest.
    Bytes rest(65536);
    Record once;
    start(once, rest);
    once.properties.resume_scan = 1;
    ASSERT_EQ(zdcWrite(once.properties, ZdcIOType::kWriteMemory), 1);
    ASSERT_EQ(zdcWrite(once.properties, ZdcIOType::kWriteMemory), 0);
    rest.resize(once.properties.jpeg_buffer_size);
    EXPECT_EQ(rest, whole);
  }
}

// Packed 4:2:2 input (Y0 Cb Y1 Cr per pair of pixels) is written 2x1, 1x1, 1x1 whatever sampling
// the record names.
TEST(Packed422, IsWrittenAsFourTwoTwoWhateverTheSamplingCode) {
  Picture packed(32, 16, 2);
  packed.samples = TissuePicture(64, 16, 1, 8).samples;
  for (uint32_t sampling : {0u, 1u, 2u}) {
    SCOPED_TRACE(sampling);
    Bytes stream(65536);
    Record record;
    record.Write(packed, ZdcColor::kYCbCr, stream);
    record.properties.image_subsampling = 2;
    record.properties.jpeg_subsampling = sampling;
    ASSERT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), 0);
    stream.resize(record.properties.jpeg_buffer_size);
    EXPECT_EQ(FrameComponents(stream),
              (std::vector<std::array<int, 3>>{{1, 2, 1}, {2, 1, 1}, {3, 1, 1}}));
    EXPECT_EQ(record.properties.jpeg_subsampling, sampling) << "the caller's field is kept";
  }
}

// Past the image's right edge the packed row is padded as bytes: its last byte, whatever it is,
// stands for every Y, Cb and Cr of the padding. So a row of 13 pixels codes as the row of 16 that
// holds its 26 bytes and then six copies of the 26th.
TEST(Packed422, PaddingRepeatsTheRowsLastByte) {
  constexpr int kWidth = 13;
  constexpr int kHeight = 8;
  Picture odd(kWidth, kHeight, 2);
  odd.samples = TissuePicture(2 * kWidth, kHeight, 1, 3).samples;
  Picture padded(16, kHeight, 2);
  for (int y = 0; y < kHeight; ++y) {
    for (int b = 0; b < 32; ++b) {
      padded.At(0, y)[b] = odd.At(0, y)[std::min(b, 2 * kWidth - 1)];
    }
  }
  auto write = [](const Picture& picture) {
    Bytes stream(65536);
    Record record;
    record.Write(picture, ZdcColor::kYCbCr, stream);
    record.properties.image_subsampling = 2;
    record.properties.quality = 100;
    EXPECT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), 0);
    stream.resize(record.properties.jpeg_buffer_size);
    return stream;
  };
  Bytes ours = write(odd);
  const Bytes expected = write(padded);
  // The streams differ in the frame's width alone.
  for (size_t i = 0; i + 8 < ours.size(); ++i) {
    if (ours[i] == 0xFF && ours[i + 1] == 0xC0) {
      ASSERT_EQ(ours[i + 8], kWidth);
      ours[i + 8] = 16;
      break;
    }
  }
  EXPECT_EQ(ours, expected);
}

// What a read reports of its working values: the colour conversion and up-sampling that its
// decode path takes, for every read type that reaches the frame.
struct ReportCase {
  JpegFixtureSettings settings;
  ZdcColor image;
  int channels;
  uint32_t conversion;
  uint32_t upsampling;
};

TEST(ReadReports, ConversionAndUpsamplingOfEveryReadType) {
  const ReportCase cases[] = {
      {Sampled(2, 2), ZdcColor::kRgb, 3, 1, 1},   {Sampled(2, 2), ZdcColor::kBgr, 3, 1, 1},
      {Sampled(2, 2), ZdcColor::kGrey, 1, 0, 1},  {Sampled(1, 1), ZdcColor::kRgb, 3, 1, 0},
      {Sampled(2, 1), ZdcColor::kYCbCr, 2, 0, 0}, {Sampled(2, 2), ZdcColor::kCmyk, 4, 1, 1},
  };
  const ZdcIOType types[] = {ZdcIOType::kReadParamsMemory, ZdcIOType::kReadMemory,
                             ZdcIOType::kReadHalfMemory, ZdcIOType::kReadEighthMemory};
  for (const ReportCase& c : cases) {
    const Bytes stream = EncodeJpegFixture(TissuePicture(40, 24, 3, 2), c.settings);
    for (ZdcIOType type : types) {
      SCOPED_TRACE(testing::Message() << "image colour " << static_cast<int>(c.image)
                                      << ", sampling " << c.settings.luma_h << "x"
                                      << c.settings.luma_v << ", type " << static_cast<int>(type));
      Picture out(40, 24, c.channels);
      Record record;
      record.Stream(stream);
      record.Image(out, c.image);
      record.properties.color_conversion = 7;
      record.properties.upsampling = 7;
      ASSERT_EQ(zdcRead(record.properties, type), 0);
      EXPECT_EQ(record.properties.color_conversion, c.conversion);
      EXPECT_EQ(record.properties.upsampling, c.upsampling);
    }
  }
}

// The caller's description changes only when a read succeeds with status 0.
TEST(ReadReports, TheCallersFieldsOnlyOnStatusZero) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(48, 32, 3, 5), Sampled(2, 2));
  Bytes no_tables(stream.begin(), stream.begin() + 2);
  for (size_t i = 2; i + 3 < stream.size();) {
    const int marker = stream[i + 1];
    const size_t length = static_cast<size_t>(stream[i + 2] << 8 | stream[i + 3]);
    if (marker == 0xDA) {
      no_tables.insert(no_tables.end(), stream.begin() + static_cast<long>(i), stream.end());
      break;
    }
    if (marker != 0xC4) {
      no_tables.insert(no_tables.end(), stream.begin() + static_cast<long>(i),
                       stream.begin() + static_cast<long>(i + 2 + length));
    }
    i += 2 + length;
  }
  const Bytes truncated(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
  struct Case {
    const char* name;
    const Bytes& stream;
    ZdcRect region;
    int32_t status;
  };
  const Case cases[] = {{"no DHT", no_tables, {}, -17},
                        {"cut in half", truncated, {}, -21},
                        {"region", stream, {8, 8, 24, 20}, 2},
                        {"whole", stream, {}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture out(48, 32, 3);
    Record record;
    record.Stream(c.stream);
    record.Image(out, ZdcColor::kRgb);
    record.properties.roi = c.region;
    const JPEG_PROPERTIES& p = record.properties;
    ASSERT_EQ(zdcRead(record.properties, ZdcIOType::kReadMemory), c.status);
    const bool reported = c.status == 0;
    EXPECT_EQ(p.jpeg_width, reported ? 48u : 0u);
    EXPECT_EQ(p.jpeg_height, reported ? 32u : 0u);
    EXPECT_EQ(p.jpeg_channels, 3u);
    EXPECT_EQ(p.jpeg_subsampling, 1u);
    EXPECT_EQ(p.color_conversion, 1u);
    EXPECT_EQ(p.upsampling, 1u);
  }
  // One component: a successful read reports it, a failed one does not.
  const Bytes grey = EncodeJpegFixture(TissuePicture(16, 16, 1, 5));
  const Bytes grey_cut(grey.begin(), grey.begin() + static_cast<long>(grey.size() - 40));
  for (const Bytes* bytes : {&grey_cut, &grey}) {
    Picture out(16, 16, 1);
    Record record;
    record.Stream(*bytes);
    record.Image(out, ZdcColor::kGrey);
    const int32_t status = zdcRead(record.properties, ZdcIOType::kReadMemory);
    EXPECT_EQ(record.properties.jpeg_channels, status == 0 ? 1u : 3u) << status;
    EXPECT_EQ(record.properties.jpeg_subsampling, status == 0 ? 0u : 1u) << status;
  }
}

// Interrupted reads at reduced scales report the MCU's far edges in full-scale pixels.
TEST(ReducedScaleInterrupts, ReportFullScaleEdges) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(101, 67, 3, 4), Sampled(2, 2));
  for (ZdcIOType type :
       {ZdcIOType::kReadHalfMemory, ZdcIOType::kReadQuarterMemory, ZdcIOType::kReadEighthMemory}) {
    SCOPED_TRACE(static_cast<int>(type));
    const int scale = static_cast<int>(type) == 15 ? 2 : static_cast<int>(type) == 17 ? 4 : 8;
    Picture out((101 + scale - 1) / scale, (67 + scale - 1) / scale, 3);
    Record record;
    record.Stream(stream);
    record.Image(out, ZdcColor::kRgb);
    int stops = 0;
    for (;;) {
      record.properties.resume_scan = 1;
      const int32_t status = zdcRead(record.properties, type);
      if (status != 1) {
        EXPECT_EQ(status, 0);
        break;
      }
      const ZdcRect& roi = record.properties.roi;
      EXPECT_EQ(roi.right, std::min((roi.left + 1) * 16, 101)) << "stop " << stops;
      EXPECT_EQ(roi.bottom, std::min((roi.top + 1) * 16, 67)) << "stop " << stops;
      ++stops;
    }
    EXPECT_EQ(stops, 7 * 5 - 1);
  }
}

// A memory output that runs full keeps what was written up to its end, and says how much.
TEST(MemoryOutput, ThatRunsFullKeepsTheBytesWritten) {
  const Picture picture = TissuePicture(64, 48, 3, 9);
  Bytes whole(1 << 20);
  {
    Record record;
    record.Write(picture, ZdcColor::kRgb, whole);
    ASSERT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), 0);
    whole.resize(record.properties.jpeg_buffer_size);
  }
  for (size_t capacity : {size_t{100}, size_t{700}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(capacity);
    Bytes out(capacity);
    Record record;
    record.Write(picture, ZdcColor::kRgb, out);
    EXPECT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), -28);
    ASSERT_EQ(record.properties.jpeg_buffer_size, capacity);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin()));
  }
}

// The checks of a write, in their order: too many stream channels for the image (-8) before a
// sampling code that the stream's channels do not allow (-3); packed input only with YCbCr.
struct CheckCase {
  const char* name;
  ZdcColor image;
  int image_channels;
  uint32_t packed;
  ZdcColor stream;
  uint32_t stream_channels;
  uint32_t sampling;
  int32_t status;
};

TEST(WriteChecks, ChannelsBeforeSamplingAndPackedOnlyAsYcbcr) {
  using enum ZdcColor;
  const CheckCase cases[] = {
      {"other 2 into 3 with 4:2:0 of four", kOther, 2, 0, kOther, 3, 3, -8},
      {"RGB 3 into other 4 with code 1", kRgb, 3, 0, kOther, 4, 1, -8},
      {"RGB 3 into RGB 3 with code 3", kRgb, 3, 0, kRgb, 3, 3, -3},
      {"grey into YCbCr with code 3", kGrey, 1, 0, kYCbCr, 3, 3, -3},
      {"RGB 3 into YCbCr with code 4", kRgb, 3, 0, kYCbCr, 3, 4, -3},
      {"packed RGB", kRgb, 3, 2, kYCbCr, 3, 2, -3},
      {"packed grey", kGrey, 1, 2, kGrey, 1, 0, -3},
      {"packed YCbCr", kYCbCr, 2, 2, kYCbCr, 3, 2, 0},
  };
  Picture picture(16, 8, 4);
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(65536);
    Record record;
    record.Write(picture, c.image, out);
    record.properties.image_channels = c.image_channels;
    record.properties.image_subsampling = c.packed;
    record.properties.jpeg_color = c.stream;
    record.properties.jpeg_channels = c.stream_channels;
    record.properties.jpeg_subsampling = c.sampling;
    EXPECT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), c.status);
  }
}

// A read that only parses (read parameters, header, thumbnail) may end at EOI when the width,
// height and component count are known, from a frame header or set beforehand by the caller. A
// header read also ends there after a stream of tables alone, as a TIFF file's JPEGTables holds.
TEST(ParseOnlyReads, EndAtEoiWhenTheSizeIsKnown) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(24, 16, 3, 1), Sampled(1, 1));
  Bytes tables = {0xFF, 0xD8};
  Bytes frame = {0xFF, 0xD8};
  for (size_t i = 2; i + 3 < stream.size();) {
    const int marker = stream[i + 1];
    const size_t length = static_cast<size_t>(stream[i + 2] << 8 | stream[i + 3]);
    if (marker == 0xDA) break;
    const auto segment = stream.begin() + static_cast<long>(i);
    const auto end = segment + 2 + static_cast<long>(length);
    if (marker == 0xDB || marker == 0xC4) tables.insert(tables.end(), segment, end);
    frame.insert(frame.end(), segment, end);
    i += 2 + length;
  }
  tables.insert(tables.end(), {0xFF, 0xD9});
  frame.insert(frame.end(), {0xFF, 0xD9});
  const Bytes empty = {0xFF, 0xD8, 0xFF, 0xD9};
  struct Case {
    const char* name;
    const Bytes& stream;
    bool preset;
    int32_t params, header, thumbnail;
  };
  const Case cases[] = {
      {"nothing", empty, false, -21, -21, -21},
      {"nothing, size preset", empty, true, 0, 0, 0},
      {"tables alone", tables, false, -21, 0, -21},
      {"tables alone, size preset", tables, true, 0, 0, 0},
      {"a frame", frame, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::pair<ZdcIOType, int32_t> reads[] = {{ZdcIOType::kReadParamsMemory, c.params},
                                                   {ZdcIOType::kReadHeaderMemory, c.header},
                                                   {ZdcIOType::kReadThumbnailMemory, c.thumbnail}};
    for (const auto& [type, status] : reads) {
      SCOPED_TRACE(testing::Message() << c.name << ", type " << static_cast<int>(type));
      Picture probe(1, 1, 3);
      Record record;
      record.Stream(c.stream);
      record.Image(probe, ZdcColor::kRgb);
      if (c.preset) {
        record.properties.jpeg_width = 640;
        record.properties.jpeg_height = 480;
      }
      EXPECT_EQ(zdcRead(record.properties, type), status);
    }
  }
}

// A record whose working fields the caller filled skips the property checks; what could take the
// codec outside the caller's buffers is refused all the same.
TEST(InternalFields, SkipThePropertyChecks) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(24, 16, 3, 1), Sampled(2, 2));
  for (uint32_t internal : {0u, 1u}) {
    SCOPED_TRACE(internal);
    Picture grey(24, 16, 1);
    Record thumbnail;
    thumbnail.Stream(stream);
    thumbnail.Image(grey, ZdcColor::kGrey);
    thumbnail.properties.internal_fields_set = internal;
    EXPECT_EQ(zdcRead(thumbnail.properties, ZdcIOType::kReadThumbnailMemory), internal ? 0 : -27);

    Picture rgb(24, 16, 3);
    Record method;
    method.Stream(stream);
    method.Image(rgb, ZdcColor::kRgb);
    method.properties.dct_method = 2;
    method.properties.internal_fields_set = internal;
    EXPECT_EQ(zdcRead(method.properties, ZdcIOType::kReadMemory), internal ? 0 : -8);

    Record nothing;
    nothing.Stream(stream);
    nothing.Image(rgb, ZdcColor::kRgb);
    nothing.properties.image_buffer = nullptr;
    nothing.properties.internal_fields_set = internal;
    EXPECT_EQ(zdcRead(nothing.properties, ZdcIOType::kReadMemory), -8);

    // A single component is never subsampled: the frame cannot say so.
    const Picture picture = TissuePicture(24, 16, 1, 1);
    Bytes out(65536);
    Record subsampled;
    subsampled.Write(picture, ZdcColor::kGrey, out);
    subsampled.properties.jpeg_channels = 1;
    subsampled.properties.jpeg_color = ZdcColor::kGrey;
    subsampled.properties.jpeg_subsampling = 1;
    subsampled.properties.internal_fields_set = internal;
    EXPECT_EQ(zdcWrite(subsampled.properties, ZdcIOType::kWriteMemory), -3);
  }
}

// The progressive writer emits its own Huffman tables, scan by scan: its header has none.
TEST(HeaderWrite, ProgressiveStopsBeforeTheHuffmanTables) {
  const Picture picture = TissuePicture(16, 16, 3, 1);
  for (uint32_t progressive : {0u, 1u}) {
    Bytes out(65536);
    Record record;
    record.Write(picture, ZdcColor::kRgb, out);
    record.properties.progressive = progressive;
    ASSERT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteHeaderMemory), 0);
    out.resize(record.properties.jpeg_buffer_size);
    std::vector<int> expected = {0xD8, 0xE0, 0xFE, 0xDB, 0xDB, 0xC4, 0xD9};
    if (progressive != 0) expected.erase(expected.end() - 2);
    EXPECT_EQ(Markers(out), expected) << "progressive " << progressive;
  }
}

// Component identifiers: 0 to 3 in the four-component layouts with subsampling, 1 to n otherwise.
TEST(Writer, ComponentIdentifiersByLayout) {
  using enum ZdcColor;
  struct Case {
    ZdcColor image, stream;
    int channels;
    uint32_t sampling;
    std::vector<std::array<int, 3>> components;
  };
  const Case cases[] = {
      {kCmyk, kYcck, 4, 3, {{0, 2, 2}, {1, 1, 1}, {2, 1, 1}, {3, 2, 2}}},
      {kCmyk, kCmyk, 4, 4, {{0, 2, 1}, {1, 1, 1}, {2, 1, 1}, {3, 2, 1}}},
      {kCmyk, kCmyk, 4, 0, {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}}},
      {kRgb, kYCbCr, 3, 1, {{1, 2, 2}, {2, 1, 1}, {3, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampling);
    Picture pixels(32, 16, c.channels);
    pixels.samples = TissuePicture(32 * c.channels, 16, 1, 1).samples;
    Bytes out(65536);
    Record record;
    record.Write(pixels, c.image, out);
    record.properties.jpeg_color = c.stream;
    record.properties.jpeg_channels = static_cast<uint32_t>(c.channels);
    record.properties.jpeg_subsampling = c.sampling;
    ASSERT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), 0);
    out.resize(record.properties.jpeg_buffer_size);
    EXPECT_EQ(FrameComponents(out), c.components);
  }
}

// A frame wider or taller than the caller's image repeats the image's last column and row: the
// rows are read at the image's own stride.
TEST(Writer, AFrameBeyondTheImageRepeatsItsEdges) {
  const Picture picture = TissuePicture(16, 12, 3, 4);
  Picture padded(29, 20, 3);
  for (int y = 0; y < padded.height; ++y) {
    for (int x = 0; x < padded.width; ++x) {
      std::copy_n(picture.At(std::min(x, 15), std::min(y, 11)), 3, padded.At(x, y));
    }
  }
  auto write = [](const Picture& pixels) {
    Bytes out(65536);
    Record record;
    record.Write(pixels, ZdcColor::kRgb, out);
    record.properties.jpeg_width = 29;
    record.properties.jpeg_height = 20;
    EXPECT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), 0);
    out.resize(record.properties.jpeg_buffer_size);
    return out;
  };
  EXPECT_EQ(write(picture), write(padded));
}

// A frame header holds 16-bit sizes: 65535 is written as it is, anything larger is refused.
TEST(Writer, FrameSizesBeyondTheHeaderAreRefused) {
  const Picture picture = TissuePicture(16, 8, 3, 1);
  const std::array<std::pair<uint32_t, uint32_t>, 3> sizes = {
      {{65535, 8}, {65536, 8}, {16, 70000}}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Bytes out(1 << 20);
    Record record;
    record.Write(picture, ZdcColor::kRgb, out);
    record.properties.jpeg_width = width;
    record.properties.jpeg_height = height;
    record.properties.jpeg_subsampling = 0;
    const bool fits = width <= 65535 && height <= 65535;
    ASSERT_EQ(zdcWrite(record.properties, ZdcIOType::kWriteMemory), fits ? 0 : -29);
    if (fits) {
      out.resize(record.properties.jpeg_buffer_size);
      Picture probe(1, 1, 3);
      Record reader;
      reader.Stream(out);
      reader.Image(probe, ZdcColor::kRgb);
      ASSERT_EQ(zdcRead(reader.properties, ZdcIOType::kReadParamsMemory), 0);
      EXPECT_EQ(reader.properties.jpeg_width, width);
    }
  }
}

}  // namespace
