// The in-house codec against libjpeg-turbo on a 4096 x 4096 picture of tissue in 4:2:0: decoding
// into RGB (box up-sampling on both sides, accurate DCT) and encoding from RGB.

#include <memory>

#include "comparison.h"
#include "jpeg/zdc/codec.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"

namespace {

constexpr int kSide = 4096;

const Picture& Tissue() {
  // Made on the first call and then shared by both comparisons. If only the encoder is selected,
  // that call happens in its untimed first run, so the picture's cost stays out of the figures.
  static const Picture picture = TissuePicture(kSide, kSide, 3, 11);
  return picture;
}

void DecodeOurs(const Bytes& stream, Picture& out) {
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  properties.image_buffer = out.samples.data();
  // The picture must already have the stream's size and three channels, since the decoder is
  // handed its sample buffer directly.
  properties.image_width = out.width;
  properties.image_height = out.height;
  properties.image_channels = 3;
  properties.image_color = ZdcColor::kRgb;
  // Aborts on failure, so that a decode that stopped early cannot pass for a fast one.
  if (zdcRead(properties, ZdcIOType::kReadMemory) != 0) std::abort();
  zdcFree(properties);
}

void EncodeOurs(const Picture& picture, Bytes& out) {
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.image_buffer = const_cast<uint8_t*>(picture.samples.data());
  properties.image_width = picture.width;
  properties.image_height = picture.height;
  properties.image_channels = 3;
  properties.image_color = ZdcColor::kRgb;
  properties.jpeg_buffer = out.data();
  // Offers the whole vector as capacity. The vector is not resized to the encoded length, so every
  // run starts with the same room.
  properties.jpeg_buffer_size = static_cast<uint32_t>(out.size());
  properties.jpeg_width = static_cast<uint32_t>(picture.width);
  properties.jpeg_height = static_cast<uint32_t>(picture.height);
  properties.jpeg_subsampling = 1;
  properties.quality = 80;
  if (zdcWrite(properties, ZdcIOType::kWriteMemory) != 0) std::abort();
  zdcFree(properties);
}

const Comparison kDecode("JpegDecode420Rgb4096", "libjpeg-turbo jpeg_read_scanlines", 0.85, [] {
  JpegFixtureSettings settings;
  settings.quality = 90;
  auto stream = std::make_shared<Bytes>(EncodeJpegFixture(Tissue(), settings));
  auto out = std::make_shared<Picture>(kSide, kSide, 3);
  // The closures copy the shared pointers, not the data: both sides read one stream and write into
  // one picture, which is harmless as they take turns.
  return Contenders{[=] { DecodeOurs(*stream, *out); },
                    [=] { DecodeJpegFixtureInto(*stream, *out); }};
});

const Comparison kEncode("JpegEncode420Rgb4096", "libjpeg-turbo jpeg_write_scanlines", 1.0, [] {
  // Room for 4096 x 4096 x 3 = 50,331,648 bytes, as much as the raw samples, allocated once
  // outside the timing.
  auto out = std::make_shared<Bytes>(static_cast<size_t>(kSide) * kSide * 3);
  JpegFixtureSettings settings;
  // Matches the quality set in `EncodeOurs`; change both together, or the two sides no longer do
  // the same work.
  settings.quality = 80;
  return Contenders{[=] { EncodeOurs(Tissue(), *out); },
                    [=] { (void)EncodeJpegFixture(Tissue(), settings); }};
});

}  // namespace
