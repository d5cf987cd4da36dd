// The writer's bytes pinned over its configurations: faster kernels must give exactly the stream
// they replace, on every instruction set.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "jpeg/zdc/codec.h"
#include "support/picture.h"
#include "support/processors.h"

namespace {

// FNV-1a over the bytes, continuing from `hash`.
uint64_t Fold(const uint8_t* bytes, size_t count, uint64_t hash) {
  for (size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211u;
  }
  return hash;
}

struct Buffer {
  ZdcColor image;
  int channels;
  ZdcColor stream;
  uint32_t components;
};

// Each buffer with each layout, odd sizes with padded rows stored either way up, tissue and noise,
// with and without restart intervals, a few progressive: the status and stream of every
// combination, the ones the writer refuses included.
uint64_t HashOfEveryConfiguration() {
  using enum ZdcColor;
  const Buffer buffers[] = {{kRgb, 3, kYCbCr, 3},   {kBgr, 3, kYCbCr, 3}, {kGrey, 1, kGrey, 1},
                            {kRgb, 4, kYCbCr, 3},   {kCmyk, 4, kYcck, 4}, {kOther, 3, kOther, 3},
                            {kYCbCr, 3, kYCbCr, 3}, {kBgr, 3, kGrey, 1}};
  const int sizes[][2] = {{1, 1}, {7, 5}, {17, 33}, {33, 17}, {131, 77}};
  uint64_t hash = 14695981039346656037u;
  for (const auto& size : sizes) {
    for (const Buffer& buffer : buffers) {
      for (uint32_t sampling = 0; sampling < 5; ++sampling) {
        for (uint32_t quality : {10u, 80u, 100u}) {
          for (int variant = 0; variant < 4; ++variant) {
            const int width = size[0];
            const int height = size[1];
            const auto seed = static_cast<uint32_t>(width * 7 + height + variant);
            const Picture picture = variant % 2 == 1
                                        ? NoisePicture(width + 3, height, buffer.channels, seed)
                                        : TissuePicture(width + 3, height, buffer.channels, seed);
            JPEG_PROPERTIES p;
            zdcInit(p);
            p.image_buffer = const_cast<uint8_t*>(picture.samples.data());
            p.image_width = width;
            p.image_height = variant >= 2 ? -height : height;
            p.image_pad_bytes = 3 * buffer.channels;
            p.image_channels = buffer.channels;
            p.image_color = buffer.image;
            std::vector<uint8_t> stream(static_cast<size_t>(width) * height * 8 + 100000);
            p.jpeg_buffer = stream.data();
            p.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
            p.jpeg_width = static_cast<uint32_t>(width);
            p.jpeg_height = static_cast<uint32_t>(height);
            p.jpeg_channels = buffer.components;
            p.jpeg_color = buffer.stream;
            p.jpeg_subsampling = sampling;
            p.quality = quality;
            p.restart_interval = variant == 3 ? 3 : 0;
            p.progressive = variant == 2 && quality == 80 ? 1 : 0;
            const int32_t status = zdcWrite(p, ZdcIOType::kWriteMemory);
            hash = Fold(reinterpret_cast<const uint8_t*>(&status), sizeof(status), hash);
            if (status == 0) hash = Fold(stream.data(), p.jpeg_buffer_size, hash);
            zdcFree(p);
          }
        }
      }
    }
  }
  return hash;
}

// The streams' hash: a change of any byte changes it, and only a deliberate change of the output
// may set it anew.
constexpr uint64_t kPinnedHash = 0x79a2670eb05988bfu;

TEST(Writer, EveryConfigurationKeepsItsBytes) {
  ForEachProcessor([](kit::Processor processor) {
    EXPECT_EQ(HashOfEveryConfiguration(), kPinnedHash) << static_cast<int>(processor);
  });
}

}  // namespace
