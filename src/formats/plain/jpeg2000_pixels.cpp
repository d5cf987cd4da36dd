/*
 * Converts decoded 32-bit samples to bytes and combines them into three-byte pixels, in integer
 * arithmetic throughout. qvxReduceToBytes runs once per plane, and qvxInterleaveJpeg2000 then
 * walks the rows of plane 0 and takes matching samples from the others. Neither checks plane sizes
 * against the layout, so the caller must have done so.
 */
#include "formats/plain/jpeg2000_pixels.h"

#include <algorithm>

namespace {

uint8_t Saturate(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

// value / 2^shift, rounded to nearest with ties to even.
uint64_t DivideEven(uint64_t value, uint32_t shift) {
  // The shift must be at least 1, as half is shifted by one less; the caller passes depth_code - 7
  // only for codes above 7. With shift 4, 40 is 2.5 and gives 2, while 56 is 3.5 and gives 4.
  const uint64_t quotient = value >> shift;
  const uint64_t rest = value & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  return quotient + ((rest > half || (rest == half && (quotient & 1) != 0)) ? 1 : 0);
}

// ITU-R BT.601 with video-range luma, in 16.16 fixed point.
constexpr int32_t kLuma = 76284;    // 1.164
constexpr int32_t kCrToR = 104595;  // 1.596
constexpr int32_t kCbToG = 25690;   // 0.392
constexpr int32_t kCrToG = 53281;   // 0.813
constexpr int32_t kCbToB = 132186;  // 2.017
// Half of one unit in 16.16, added once to the luma term so that each channel's shift by 16 rounds
// instead of cutting off.
constexpr int32_t kHalf = 1 << 15;

// Luma 16 with both chroma values at 128 gives 0 in all channels, and luma 235 gives 255. Values
// outside the byte range, which strong chroma can produce, are saturated.
void YCbCrToRgb(int32_t y, int32_t cb, int32_t cr, uint8_t* rgb) {
  const int64_t luma = int64_t{kLuma} * (y - 16) + kHalf;
  rgb[0] = Saturate((luma + int64_t{kCrToR} * (cr - 128)) >> 16);
  rgb[1] = Saturate((luma - int64_t{kCbToG} * (cb - 128) - int64_t{kCrToG} * (cr - 128)) >> 16);
  rgb[2] = Saturate((luma + int64_t{kCbToB} * (cb - 128)) >> 16);
}

}  // namespace

qvxJpeg2000Plane qvxReduceToBytes(const qvxJpeg2000Component& component, uint32_t depth_code) {
  qvxJpeg2000Plane plane{component.width, component.height, {}};
  plane.samples.resize(component.samples.size());
  std::transform(component.samples.begin(), component.samples.end(), plane.samples.begin(),
                 [depth_code](int32_t sample) -> uint8_t {
                   if (depth_code == 7) return Saturate(sample);
                   const uint64_t value = static_cast<uint32_t>(sample);
                   // Rounding can reach 256, hence the saturation: the 12-bit maximum 4095 divided
                   // by 16 rounds up to 256 and becomes 255.
                   if (depth_code > 7)
                     return Saturate(static_cast<int64_t>(DivideEven(value, depth_code - 7)));
                   // A plain shift, so full scale stays below 255: the 4-bit maximum 15 becomes
                   // 240.
                   return Saturate(static_cast<int64_t>(value << (7 - depth_code)));
                 });
  return plane;
}

void qvxInterleaveJpeg2000(qvxJpeg2000Layout layout, std::span<const qvxJpeg2000Plane> planes,
                           bool bgr, uint8_t* out, int64_t stride) {
  const qvxJpeg2000Plane& first = planes[0];
  const int red = bgr ? 2 : 0;
  const int blue = bgr ? 0 : 2;
  // The step is the stride, not three times the width, so padding at the end of a row is left as
  // it was.
  for (uint32_t y = 0; y < first.height; ++y, out += stride) {
    const uint8_t* p0 = first.Row(y);
    uint8_t* pixel = out;
    switch (layout) {
      case qvxJpeg2000Layout::kGrey:
        for (uint32_t x = 0; x < first.width; ++x, pixel += 3)
          pixel[0] = pixel[1] = pixel[2] = p0[x];
        break;
      case qvxJpeg2000Layout::kRgb: {
        const uint8_t* p1 = planes[1].Row(y);
        const uint8_t* p2 = planes[2].Row(y);
        for (uint32_t x = 0; x < first.width; ++x, pixel += 3) {
          pixel[red] = p0[x];
          pixel[1] = p1[x];
          pixel[blue] = p2[x];
        }
        break;
      }
      case qvxJpeg2000Layout::kYCbCr:
      case qvxJpeg2000Layout::kYCbCr422: {
        const uint8_t* cb = planes[1].Row(y);
        const uint8_t* cr = planes[2].Row(y);
        // With shift 1, pixels 0 and 1 share chroma sample 0, pixels 2 and 3 share sample 1, and
        // so on.
        const uint32_t shift = layout == qvxJpeg2000Layout::kYCbCr422 ? 1 : 0;
        for (uint32_t x = 0; x < first.width; ++x, pixel += 3) {
          uint8_t rgb[3];
          YCbCrToRgb(p0[x], cb[x >> shift], cr[x >> shift], rgb);
          pixel[red] = rgb[0];
          pixel[1] = rgb[1];
          pixel[blue] = rgb[2];
        }
        break;
      }
    }
  }
}
