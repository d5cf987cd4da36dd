#include <gtest/gtest.h>

#include <cstring>

#include "jpeg/zdc/codec.h"
#include "jpeg/zdc/reference_codec.h"
#include "support/picture.h"

namespace {

struct Decoded {
  int32_t status = 0;
  Picture picture;
};

// Decodes a stream in memory into RGB (or grey) with our codec.
Decoded DecodeOurs(const Bytes& stream, ZdcIOType type = ZdcIOType::kReadMemory, int channels = 3,
                   ZdcRect roi = {}) {
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  Decoded result;
  Picture probe(1, 1, channels);
  properties.image_buffer = probe.samples.data();
  properties.image_width = 1;
  properties.image_height = 1;
  properties.image_channels = channels;
  properties.image_color = channels == 1 ? ZdcColor::kGrey : ZdcColor::kRgb;
  result.status = zdcRead(properties, ZdcIOType::kReadParamsMemory);
  if (result.status != 0) return result;
  int scale = 1;
  if (type == ZdcIOType::kReadHalfMemory) scale = 2;
  if (type == ZdcIOType::kReadQuarterMemory) scale = 4;
  if (type == ZdcIOType::kReadEighthMemory) scale = 8;
  int width = (static_cast<int>(properties.jpeg_width) + scale - 1) / scale;
  int height = (static_cast<int>(properties.jpeg_height) + scale - 1) / scale;
  if (!roi.Empty()) {
    width = roi.right - roi.left;
    height = roi.bottom - roi.top;
  }
  result.picture = Picture(width, height, channels, 0xCD);
  properties.image_buffer = result.picture.samples.data();
  properties.image_width = width;
  properties.image_height = height;
  properties.roi = roi;
  result.status = zdcRead(properties, type);
  zdcFree(properties);
  return result;
}

struct Case {
  const char* name;
  int width, height, h, v, restart;
  bool progressive;
  int channels;
};

class ReadsReferenceStreams : public testing::TestWithParam<Case> {};

TEST_P(ReadsReferenceStreams, PixelsMatchTheReferenceDecoder) {
  const Case& c = GetParam();
  const Picture source = TissuePicture(c.width, c.height, c.channels, 7);
  reference::Settings settings;
  settings.h = c.h;
  settings.v = c.v;
  settings.restart_interval = c.restart;
  settings.progressive = c.progressive;
  const Bytes stream = reference::Encode(source, settings);
  const Picture expected = reference::Decode(stream);
  const Decoded ours = DecodeOurs(stream, ZdcIOType::kReadMemory, c.channels);
  ASSERT_EQ(ours.status, 0) << zdcGetErrorText(ours.status);
  const int difference = MaxDifference(ours.picture, expected);
  const double psnr = Psnr(ours.picture, expected);
  RecordProperty("max_difference", difference);
  EXPECT_LE(difference, 4);
  EXPECT_GE(psnr, 46.0);
  std::printf("%s: max difference %d, PSNR %.1f dB\n", c.name, difference, psnr);
}

INSTANTIATE_TEST_SUITE_P(Codec, ReadsReferenceStreams,
                         testing::Values(Case{"baseline444", 160, 96, 1, 1, 0, false, 3},
                                         Case{"baseline422", 160, 96, 2, 1, 0, false, 3},
                                         Case{"baseline420", 160, 96, 2, 2, 0, false, 3},
                                         Case{"grey", 150, 90, 1, 1, 0, false, 1},
                                         Case{"restarts420", 161, 97, 2, 2, 3, false, 3},
                                         Case{"restarts444_odd", 77, 45, 1, 1, 7, false, 3},
                                         Case{"progressive420", 161, 97, 2, 2, 0, true, 3},
                                         Case{"progressive444", 64, 48, 1, 1, 0, true, 3},
                                         Case{"progressive_grey", 99, 37, 1, 1, 0, true, 1},
                                         Case{"progressive_restarts", 131, 67, 2, 2, 5, true, 3},
                                         Case{"odd420", 1, 1, 2, 2, 0, false, 3},
                                         Case{"odd422", 37, 19, 2, 1, 0, false, 3}),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

}  // namespace
