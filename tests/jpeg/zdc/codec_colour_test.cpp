// Colour conversions whose formulas the pixels must meet exactly: streams whose components come in
// scans of their own, and CMYK and YCCK streams read as light (RGB, BGR, grey). The expected
// pixels are the formulas over what libjpeg-turbo decodes, and over our own four-channel reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "jpeg/zdc/codec.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"

namespace {

struct Read {
  int32_t status = 0;
  Picture picture;
};

// Reads a stream in memory into a buffer of the colour and channels, at the scale of the type.
Read ReadStream(const Bytes& stream, ZdcColor colour, int channels,
                ZdcIOType type = ZdcIOType::kReadMemory, ZdcRect roi = {}) {
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  Read read;
  Picture probe(1, 1, channels);
  properties.image_buffer = probe.samples.data();
  properties.image_width = properties.image_height = 1;
  properties.image_channels = channels;
  properties.image_color = colour;
  read.status = zdcRead(properties, ZdcIOType::kReadParamsMemory);
  if (read.status == 0) {
    const int scale = type == ZdcIOType::kReadHalfMemory      ? 2
                      : type == ZdcIOType::kReadQuarterMemory ? 4
                                                              : 1;
    int width = (static_cast<int>(properties.jpeg_width) + scale - 1) / scale;
    int height = (static_cast<int>(properties.jpeg_height) + scale - 1) / scale;
    if (!roi.Empty()) {
      width = roi.right - roi.left;
      height = roi.bottom - roi.top;
    }
    read.picture = Picture(width, height, channels, 0xCD);
    properties.image_buffer = read.picture.samples.data();
    properties.image_width = width;
    properties.image_height = height;
    properties.roi = roi;
    read.status = zdcRead(properties, type);
  }
  zdcFree(properties);
  return read;
}

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The conversion of bytes that hold Y, Cb and Cr, >> an arithmetic shift.
Picture ByteFormula(const Picture& ycbcr) {
  Picture rgb = ycbcr;
  for (int y = 0; y < ycbcr.height; ++y) {
    for (int x = 0; x < ycbcr.width; ++x) {
      const uint8_t* in = ycbcr.At(x, y);
      uint8_t* out = rgb.At(x, y);
      out[0] = Clamp(in[0] + ((91881 * in[2] - 11760828) >> 16));
      out[1] = Clamp(in[0] + ((-46802 * in[2] - 22554 * in[1] + 8877496) >> 16));
      out[2] = Clamp(in[0] + ((116130 * in[1] - 14864613) >> 16));
    }
  }
  return rgb;
}

// Colour with Cb and Cr at 128 in the lower rows: neutral grey, where the byte formula gives R and
// G one below Y and the 16-bit formula gives Y itself.
Picture TissueOverGrey(int width, int height) {
  Picture picture = TissuePicture(width, height, 3, 11);
  for (int y = height / 2; y < height; ++y) {
    for (int x = 0; x < width; ++x) std::fill_n(picture.At(x, y), 3, Clamp(40 + 3 * x + y));
  }
  return picture;
}

// Our decoder's own Y, Cb and Cr of each pixel, as bytes: its transformed blocks (coefficient
// planes of samples) level-shifted, clamped and replicated to full resolution.
Picture SamplesAsBytes(const Bytes& stream, int width, int height, int h, int v) {
  const int per_row = (width + 8 * h - 1) / (8 * h);
  const int rows = (height + 8 * v - 1) / (8 * v);
  const int strides[3] = {h * per_row * 8, per_row * 8, per_row * 8};
  std::vector<int16_t> planes[3] = {std::vector<int16_t>(size_t(strides[0]) * v * rows * 8),
                                    std::vector<int16_t>(size_t(strides[1]) * rows * 8),
                                    std::vector<int16_t>(size_t(strides[2]) * rows * 8)};
  ZdcCoefficientPlanes samples;
  samples.mode = 1;
  samples.planes = {planes[0].data(), planes[1].data(), planes[2].data(), nullptr};
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  Picture unused(1, 1, 3);
  properties.image_buffer = unused.samples.data();
  properties.image_width = properties.image_height = 1;
  properties.image_color = ZdcColor::kRgb;
  properties.coefficient_planes = &samples;
  EXPECT_EQ(zdcRead(properties, ZdcIOType::kReadMemory), 0);
  zdcFree(properties);
  Picture bytes(width, height, 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bytes.At(x, y)[0] = Clamp(planes[0][size_t(y) * strides[0] + x] + 128);
      for (int c = 1; c < 3; ++c) {
        bytes.At(x, y)[c] = Clamp(planes[c][size_t(y / v) * strides[c] + x / h] + 128);
      }
    }
  }
  return bytes;
}

TEST(SeparateScans, AreConvertedWithTheByteFormula) {
  for (const int h : {1, 2}) {
    for (const int v : {1, 2}) {
      JpegFixtureSettings settings;
      settings.luma_h = h;
      settings.luma_v = v;
      settings.separate_scans = true;
      const Bytes stream = EncodeJpegFixture(TissueOverGrey(77, 45), settings);
      const Picture expected = ByteFormula(SamplesAsBytes(stream, 77, 45, h, v));
      const Read ours = ReadStream(stream, ZdcColor::kRgb, 3);
      ASSERT_EQ(ours.status, 0) << zdcGetErrorText(ours.status);
      EXPECT_EQ(ours.picture, expected) << h << "x" << v;
      // Neutral grey: red and green one below the luma, as the formula has it.
      EXPECT_EQ(ours.picture.At(20, 40)[0] + 1, expected.At(20, 40)[2]);
      const Read bgr = ReadStream(stream, ZdcColor::kBgr, 3);
      ASSERT_EQ(bgr.status, 0);
      EXPECT_EQ(bgr.picture.At(30, 9)[0], expected.At(30, 9)[2]);
      // A region is the crop of the whole.
      const ZdcRect window{13, 7, 61, 40};
      const Read part = ReadStream(stream, ZdcColor::kRgb, 3, ZdcIOType::kReadMemory, window);
      ASSERT_EQ(part.status, 2);
      EXPECT_EQ(part.picture, Crop(expected, 13, 7, 48, 33));
      // libjpeg-turbo's own decode, for scale.
      EXPECT_LE(MaxDifference(ours.picture, DecodeJpegFixture(stream)), 4);
    }
  }
}

// Tissue as inks, with black rising to the right.
Picture InkPicture(int width, int height) {
  const Picture tissue = TissuePicture(width, height, 3, 6);
  Picture inks(width, height, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::copy_n(tissue.At(x, y), 3, inks.At(x, y));
      inks.At(x, y)[3] = Clamp(x * 255 / width + y % 7);
    }
  }
  return inks;
}

// Light through each ink and the black one: (255 - C) x (255 - K) / 255 rounded, from samples
// that an Adobe segment declares inverted (255 no ink) or not. `channels` 1 gives BT.601 luma.
Picture Light(const Picture& inks, bool inverted, int channels) {
  Picture light(inks.width, inks.height, channels);
  for (int y = 0; y < inks.height; ++y) {
    for (int x = 0; x < inks.width; ++x) {
      const uint8_t* in = inks.At(x, y);
      auto through = [&](int c) { return inverted ? in[c] : 255 - in[c]; };
      int rgb[3];
      for (int c = 0; c < 3; ++c) rgb[c] = (through(c) * through(3) + 127) / 255;
      uint8_t* out = light.At(x, y);
      if (channels == 1) {
        out[0] =
            static_cast<uint8_t>((19595 * rgb[0] + 38470 * rgb[1] + 7471 * rgb[2] + 32768) >> 16);
      } else {
        std::copy_n(rgb, 3, out);
      }
    }
  }
  return light;
}

Picture Reversed(Picture picture) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) std::swap(picture.At(x, y)[0], picture.At(x, y)[2]);
  }
  return picture;
}

// The stream without its Adobe segment: CMYK samples that no marker declares inverted.
Bytes WithoutAdobeSegment(Bytes stream) {
  for (size_t i = 2; i + 4 <= stream.size();) {
    const size_t length = size_t{stream[i + 2]} << 8 | stream[i + 3];
    if (stream[i + 1] == 0xEE) {
      stream.erase(stream.begin() + static_cast<long>(i),
                   stream.begin() + static_cast<long>(i + 2 + length));
      return stream;
    }
    if (stream[i + 1] == 0xDA) break;
    i += 2 + length;
  }
  ADD_FAILURE() << "no Adobe segment";
  return stream;
}

TEST(Inks, BecomeLightInRgbBgrAndGrey) {
  const Picture source = InkPicture(61, 43);
  struct Case {
    const char* name;
    Bytes stream;
    bool inverted;
  };
  const Bytes cmyk = EncodeJpegFixture(source, {.quality = 92});
  const Case cases[] = {
      {"CMYK", cmyk, true},
      {"CMYK without Adobe segment", WithoutAdobeSegment(cmyk), false},
      {"YCCK", EncodeJpegFixture(source, {.quality = 92, .subsample = false, .ycck = true}), true},
      {"YCCK 2x2", EncodeJpegFixture(source, {.quality = 92, .ycck = true}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read inks = ReadStream(c.stream, ZdcColor::kCmyk, 4);
    ASSERT_EQ(inks.status, 0) << zdcGetErrorText(inks.status);
    const Picture expected = Light(inks.picture, c.inverted, 3);
    const Read rgb = ReadStream(c.stream, ZdcColor::kRgb, 3);
    ASSERT_EQ(rgb.status, 0) << zdcGetErrorText(rgb.status);
    EXPECT_EQ(rgb.picture, expected);
    EXPECT_EQ(ReadStream(c.stream, ZdcColor::kBgr, 3).picture, Reversed(expected));
    EXPECT_EQ(ReadStream(c.stream, ZdcColor::kGrey, 1).picture, Light(inks.picture, c.inverted, 1));
    // The same inks from libjpeg-turbo; its YCC conversion rounds apart from ours.
    const int difference =
        MaxDifference(rgb.picture, Light(DecodeJpegFixture(c.stream), c.inverted, 3));
    std::printf("%s: max difference %d from libjpeg-turbo's inks\n", c.name, difference);
    EXPECT_LE(difference, 2);
    // Regions and reduced scales convert the inks they read.
    const ZdcRect window{9, 5, 50, 38};
    const Read part = ReadStream(c.stream, ZdcColor::kRgb, 3, ZdcIOType::kReadMemory, window);
    ASSERT_EQ(part.status, 2);
    EXPECT_EQ(part.picture, Crop(expected, 9, 5, 41, 33));
    const Read half_inks = ReadStream(c.stream, ZdcColor::kCmyk, 4, ZdcIOType::kReadHalfMemory);
    const Read half = ReadStream(c.stream, ZdcColor::kRgb, 3, ZdcIOType::kReadHalfMemory);
    ASSERT_EQ(half.status, 0);
    EXPECT_EQ(half.picture, Light(half_inks.picture, c.inverted, 3));
  }
}

// Y, Cb and Cr into a YCbCr buffer: pairs of two bytes (Y0 Cb Y1 Cr) for 2-byte pixels, each
// component in a channel of its own for other sizes.
TEST(YcbcrBuffers, PixelsOtherThanPairsTakeTheComponents) {
  const Bytes stream =
      EncodeJpegFixture(TissuePicture(36, 11, 3, 4), {.quality = 90, .luma_h = 2, .luma_v = 1});
  const Read pairs = ReadStream(stream, ZdcColor::kYCbCr, 2);
  ASSERT_EQ(pairs.status, 0);
  for (const int channels : {1, 3, 4}) {
    const Read read = ReadStream(stream, ZdcColor::kYCbCr, channels);
    ASSERT_EQ(read.status, 0) << channels;
    Picture expected(36, 11, channels);
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 36; ++x) {
        const uint8_t components[4] = {pairs.picture.At(x, y)[0], pairs.picture.At(x & ~1, y)[1],
                                       pairs.picture.At(x | 1, y)[1], 0};
        std::copy_n(components, channels, expected.At(x, y));
      }
    }
    EXPECT_EQ(read.picture, expected) << channels;
  }
}

// Components of no colour space go to the channels in their order; channels beyond them are 0.
TEST(OtherColours, ComponentsFillTheChannelsTheyHave) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(29, 13, 2, 8));
  const Picture reference = DecodeJpegFixture(stream);
  ASSERT_EQ(reference.channels, 2);
  const Read two = ReadStream(stream, ZdcColor::kOther, 2);
  ASSERT_EQ(two.status, 0) << zdcGetErrorText(two.status);
  EXPECT_LE(MaxDifference(two.picture, reference), 1);
  for (const int channels : {1, 3, 4}) {
    const Read read = ReadStream(stream, ZdcColor::kOther, channels);
    ASSERT_EQ(read.status, 0) << channels;
    Picture expected(29, 13, channels);
    for (int y = 0; y < 13; ++y) {
      for (int x = 0; x < 29; ++x)
        std::copy_n(two.picture.At(x, y), std::min(channels, 2), expected.At(x, y));
    }
    EXPECT_EQ(read.picture, expected) << channels;
  }
  EXPECT_EQ(ReadStream(stream, ZdcColor::kRgb, 3).status, -8) << "no colour space to convert";
}

}  // namespace
