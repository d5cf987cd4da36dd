// Interrupt mode: a read stops after each MCU whose pixels are final (status 1), and the next call
// goes on from there. At every stop the MCU reported and every MCU before it hold the pixels of an
// uninterrupted read, also where smooth up-sampling holds MCUs back and where a multi-scan stream
// writes its pixels only after its last scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "jpeg/zdc/codec.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"

namespace {

struct Case {
  const char* name;
  JpegFixtureSettings settings;
  int width, height;
  bool smooth;
  ZdcIOType type;
  ZdcRect region;          // Empty: the whole image.
  int expected_stops = 0;  // 0: one per MCU of the output but the last.
};

struct Stop {
  ZdcRect roi;
  int wrong_pixels;  // Of the MCUs up to the one reported, in raster order.
};

struct Decode {
  Picture pixels;
  std::vector<Stop> stops;
  int32_t status = 0;
};

int ScaleOf(ZdcIOType type) {
  switch (type) {
    case ZdcIOType::kReadHalfMemory:
      return 2;
    case ZdcIOType::kReadQuarterMemory:
      return 4;
    case ZdcIOType::kReadEighthMemory:
      return 8;
    default:
      return 1;
  }
}

// Decodes the case, interrupted or not; an interrupted decode compares every stop with `whole`.
Decode DecodeCase(const Case& c, const Bytes& stream, bool interrupt,
                  const Picture* whole = nullptr) {
  const int scale = ScaleOf(c.type);
  const int width = (c.width + scale - 1) / scale;
  const int height = (c.height + scale - 1) / scale;
  const ZdcRect area = c.region.Empty() ? ZdcRect{0, 0, width, height} : c.region;
  Decode out;
  out.pixels = Picture(area.right - area.left, area.bottom - area.top, 3);
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  properties.image_buffer = out.pixels.samples.data();
  properties.image_width = out.pixels.width;
  properties.image_height = out.pixels.height;
  properties.image_color = ZdcColor::kRgb;
  properties.smooth_upsampling = c.smooth ? 1 : 0;
  properties.roi = c.region;
  const int mcu_width = 8 * c.settings.luma_h / scale;
  const int mcu_height = 8 * c.settings.luma_v / scale;
  // Each stop clears the flag; set again, it stops the next call.
  auto next = [&] {
    properties.resume_scan = interrupt ? 1 : 0;
    return out.status = zdcRead(properties, c.type);
  };
  while (next() == 1) {
    const ZdcRect roi = properties.roi;
    int wrong = 0;
    for (int y = 0; y < out.pixels.height; ++y) {
      for (int x = 0; x < out.pixels.width; ++x) {
        const int column = (x + area.left) / mcu_width;
        const int row = (y + area.top) / mcu_height;
        if (row > roi.top || (row == roi.top && column > roi.left)) continue;
        wrong += !std::equal(out.pixels.At(x, y), out.pixels.At(x, y) + 3, whole->At(x, y));
      }
    }
    out.stops.push_back({roi, wrong});
    if (out.stops.size() > 100000) break;
  }
  zdcFree(properties);
  return out;
}

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class InterruptedRead : public testing::TestWithParam<Case> {};

TEST_P(InterruptedRead, StopsWhereMcusAreFinal) {
  const Case& c = GetParam();
  const Bytes stream = EncodeJpegFixture(TissuePicture(c.width, c.height, 3, 7), c.settings);
  const Decode whole = DecodeCase(c, stream, false);
  ASSERT_EQ(whole.status, c.region.Empty() ? 0 : 2);
  const Decode parts = DecodeCase(c, stream, true, &whole.pixels);
  ASSERT_EQ(parts.status, whole.status);
  EXPECT_EQ(parts.pixels, whole.pixels);

  // The MCUs of the output, in raster order.
  const int scale = ScaleOf(c.type);
  const int mcu_width = 8 * c.settings.luma_h / scale;
  const int mcu_height = 8 * c.settings.luma_v / scale;
  const int width = (c.width + scale - 1) / scale;
  const int height = (c.height + scale - 1) / scale;
  const ZdcRect area = c.region.Empty() ? ZdcRect{0, 0, width, height} : c.region;
  const int last_column = (area.right - 1) / mcu_width;
  const int rows = (area.bottom - 1) / mcu_height - area.top / mcu_height + 1;
  std::vector<std::pair<int, int>> mcus;
  for (int row = area.top / mcu_height; row * mcu_height < area.bottom; ++row) {
    for (int column = area.left / mcu_width; column <= last_column; ++column) {
      mcus.emplace_back(column, row);
    }
  }
  mcus.pop_back();
  // A multi-scan stream stops inside its scans too, and writes its pixels one MCU row a stop.
  const bool multi_scan = c.settings.progressive || c.settings.separate_scans;
  const size_t pixel_stops = multi_scan ? static_cast<size_t>(rows - 1) : mcus.size();
  ASSERT_GE(parts.stops.size(), pixel_stops);
  if (c.expected_stops != 0) {
    EXPECT_EQ(parts.stops.size(), static_cast<size_t>(c.expected_stops));
  }
  if (!multi_scan) {
    EXPECT_EQ(parts.stops.size(), mcus.size());
  }
  for (size_t i = parts.stops.size() - pixel_stops; i < parts.stops.size(); ++i) {
    const Stop& stop = parts.stops[i];
    SCOPED_TRACE(testing::Message()
                 << "stop " << i << " at MCU " << stop.roi.left << ", " << stop.roi.top);
    EXPECT_EQ(stop.wrong_pixels, 0);
    // The MCU's far edges, in pixels of the full-scale image at every scale.
    EXPECT_EQ(stop.roi.right, std::min((stop.roi.left + 1) * 8 * c.settings.luma_h, c.width));
    EXPECT_EQ(stop.roi.bottom, std::min((stop.roi.top + 1) * 8 * c.settings.luma_v, c.height));
    if (!multi_scan) {
      const auto [column, row] = mcus[i];
      EXPECT_EQ(stop.roi.left, column);
      EXPECT_EQ(stop.roi.top, row);
    } else {
      EXPECT_EQ(stop.roi.left, last_column);
    }
  }
}

JpegFixtureSettings Sampled(int h, int v, bool progressive = false, bool separate = false) {
  JpegFixtureSettings settings;
  settings.luma_h = h;
  settings.luma_v = v;
  settings.progressive = progressive;
  settings.separate_scans = separate;
  return settings;
}

constexpr ZdcIOType kWhole = ZdcIOType::kReadMemory;

INSTANTIATE_TEST_SUITE_P(
    Codec, InterruptedRead,
    testing::Values(
        Case{"box420", Sampled(2, 2), 101, 67, false, kWhole, {}},
        Case{"smooth420", Sampled(2, 2), 101, 67, true, kWhole, {}},
        Case{"smooth422", Sampled(2, 1), 101, 67, true, kWhole, {}},
        Case{"smooth420_region", Sampled(2, 2), 101, 67, true, kWhole, {20, 18, 77, 50}},
        Case{"smooth422_half", Sampled(2, 1), 101, 67, true, ZdcIOType::kReadHalfMemory, {}},
        Case{"box444_region_quarter",
             Sampled(1, 1),
             101,
             67,
             false,
             ZdcIOType::kReadQuarterMemory,
             {3, 2, 20, 15}},
        // libjpeg's script for three components: two interleaved DC scans (one stop per MCU but
        // the last: 34 each), eight scans of one component (one per MCU row but the last: 4
        // each) and the pixels (4 more).
        Case{"progressive420", Sampled(2, 2, true), 101, 67, false, kWhole, {}, 2 * 34 + 8 * 4 + 4},
        Case{"progressive420_smooth", Sampled(2, 2, true), 101, 67, true, kWhole, {}},
        Case{"progressive444_region", Sampled(1, 1, true), 64, 40, false, kWhole, {9, 5, 50, 33}},
        Case{"separate_scans", Sampled(2, 2, false, true), 64, 48, false, kWhole, {}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
