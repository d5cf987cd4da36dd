// The in-house JPEG codec on a stream in memory: its parameters, the whole picture at each
// scale in RGB and grey, and a region at full scale.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg/zdc/codec.h"

namespace {

// Outputs larger than this are not asked for: the fuzzer's own buffer, not the codec's.
constexpr int64_t kMaxOutputPixels = int64_t{4096} * 4096;

// One decode mode and the denominator it shrinks by; the two must agree, since Decode sizes the
// output buffer from scale alone.
struct Read {
  ZdcIOType type;
  int32_t scale;
};

constexpr Read kReads[] = {{ZdcIOType::kReadMemory, 1},
                           {ZdcIOType::kReadHalfMemory, 2},
                           {ZdcIOType::kReadQuarterMemory, 4},
                           {ZdcIOType::kReadEighthMemory, 8}};

void Decode(const uint8_t* data, size_t size, const Read& read, int32_t channels, bool region) {
  JPEG_PROPERTIES properties;
  if (zdcInit(properties) != 0) return;
  properties.jpeg_buffer = const_cast<uint8_t*>(data);
  properties.jpeg_buffer_size = static_cast<uint32_t>(size);
  // The picture's size is not known yet, so the parameter read gets a 1 x 1 output; four bytes
  // hold one pixel of 1 or 3 channels. The real buffer replaces it below.
  uint8_t probe[4] = {};
  properties.image_buffer = probe;
  properties.image_width = 1;
  properties.image_height = 1;
  properties.image_channels = channels;
  properties.image_color = channels == 1 ? ZdcColor::kGrey : ZdcColor::kRgb;
  if (zdcRead(properties, ZdcIOType::kReadParamsMemory) == 0) {
    // Rounds up, so a partial last block still gets an output pixel: 1001 pixels at scale 8 give
    // 1008 / 8 = 126.
    int64_t width = (int64_t{properties.jpeg_width} + read.scale - 1) / read.scale;
    int64_t height = (int64_t{properties.jpeg_height} + read.scale - 1) / read.scale;
    ZdcRect roi;
    if (region && width > 2 && height > 2) {
      // A region off the origin, counted in output pixels: a width of 100 gives 33 to 83, 50
      // pixels.
      roi = {static_cast<int32_t>(width / 3), static_cast<int32_t>(height / 3),
             static_cast<int32_t>(width / 3 + (width + 1) / 2),
             static_cast<int32_t>(height / 3 + (height + 1) / 2)};
      if (roi.right > width) roi.right = static_cast<int32_t>(width);
      if (roi.bottom > height) roi.bottom = static_cast<int32_t>(height);
      width = roi.right - roi.left;
      height = roi.bottom - roi.top;
    }
    if (width > 0 && height > 0 && width * height <= kMaxOutputPixels) {
      std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
      properties.image_buffer = pixels.data();
      properties.image_width = static_cast<int32_t>(width);
      properties.image_height = static_cast<int32_t>(height);
      properties.roi = roi;
      if (zdcRead(properties, read.type) == 0) {
        // Volatile keeps the compiler from dropping the loop, so every output sample is really
        // read.
        volatile uint8_t sum = 0;
        for (const uint8_t sample : pixels) sum = sum + sample;
      }
    }
  }
  // Reached whether the reads succeed or fail; only a failed zdcInit returns without it.
  zdcFree(properties);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // RGB at all four scales, then grey and a region, both at full scale: six passes over the same
  // bytes, each with its own properties.
  for (const Read& read : kReads) Decode(data, size, read, 3, false);
  Decode(data, size, kReads[0], 1, false);
  Decode(data, size, kReads[0], 3, true);
  return 0;
}
