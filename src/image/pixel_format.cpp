/*
 * Turns a description of packed pixels into sizes for channels, pixels and rows, and tests formats
 * against ranges. The sizes branch on the packing: bit packing uses the exact bit count,
 * whole-byte packing first rounds each channel up to a byte, and any other packing gives 0. Row
 * lengths and padding both start from GetBitsPerPixel, so one integer path serves both packings.
 */
#include "image/pixel_format.h"

#include <algorithm>
#include <cmath>

#include "image/image_exception.h"

namespace {

// ceil(bits / 8), as the byte count of a channel of whole bytes.
int32_t WholeBytes(uint32_t bits) { return static_cast<int32_t>((uint64_t{bits} + 7) / 8); }

}  // namespace

int32_t qvxPixelFormat::GetBytesPerChannel() const {
  if (packing == qvxPacking::kBits) {
    // Refuses to round: a bit-packed channel of 12 bits leaves 4 over and throws, while whole-byte
    // packing reports 2.
    if (bits_per_channel % 8 != 0)
      throw qvxImageException(qvxImageErrorCode::kFractionalChannelBytes, "");
    return static_cast<int32_t>(bits_per_channel / 8);
  }
  if (packing == qvxPacking::kWholeBytes) return WholeBytes(bits_per_channel);
  return 0;
}

// Does not throw for fractions: one bit-packed channel of 10 bits gives 1.25.
float qvxPixelFormat::GetFractionalBytesPerPixel() const {
  if (packing == qvxPacking::kBits) {
    return static_cast<float>(bits_per_channel) * static_cast<float>(channels) * 0.125f;
  }
  if (packing == qvxPacking::kWholeBytes) {
    return static_cast<float>(WholeBytes(bits_per_channel)) * static_cast<float>(channels);
  }
  return 0.0f;
}

int32_t qvxPixelFormat::GetBytesPerPixel() const {
  if (packing == qvxPacking::kBits) {
    uint64_t bits = GetBitsPerPixel();
    // The whole pixel is tested, not the channel: four channels of 10 bits give 32 bits and pass
    // as 4 bytes, though GetBytesPerChannel throws for that format.
    if (bits % 8 != 0) throw qvxImageException(qvxImageErrorCode::kFractionalPixelBytes, "");
    return static_cast<int32_t>(bits / 8);
  }
  if (packing == qvxPacking::kWholeBytes) {
    return static_cast<int32_t>(WholeBytes(bits_per_channel) * uint64_t{channels});
  }
  return 0;
}

uint64_t qvxPixelFormat::GetBitsPerPixel() const {
  if (packing == qvxPacking::kBits) return uint64_t{bits_per_channel} * channels;
  if (packing == qvxPacking::kWholeBytes)
    return 8 * uint64_t(WholeBytes(bits_per_channel)) * channels;
  return 0;
}

bool qvxPixelFormat::HasByteSamples() const {
  if (packing == qvxPacking::kBits) return bits_per_channel == 8;
  // The lower bound excludes 0 bits, which would take 0 bytes.
  return packing == qvxPacking::kWholeBytes && bits_per_channel >= 1 && bits_per_channel <= 8;
}

int64_t qvxPixelFormat::GetBytesPerLine(int64_t width) const {
  if (width <= 0) return 0;
  const int64_t used = static_cast<int64_t>((GetBitsPerPixel() * uint64_t(width) + 7) / 8);
  // Must come before the remainder below, which would divide by zero.
  if (row_alignment == 0) return used;
  const int64_t remainder = used % row_alignment;
  return remainder == 0 ? used : used + (row_alignment - remainder);
}

// Five pixels of 24 bits at alignment 4 have 15 whole bytes, remainder 3, so 1 pad byte.
int64_t qvxPixelFormat::GetPadBytes(int64_t width) const {
  if (row_alignment == 0 || width <= 0) return 0;
  // Whole bytes only: a pixel part of 1.25 bytes counts as 1.
  const int64_t whole = static_cast<int64_t>(GetBitsPerPixel() * uint64_t(width) / 8);
  const int64_t remainder = whole % row_alignment;
  return remainder == 0 ? 0 : row_alignment - remainder;
}

// A range whose two bounds differ in packing or channel order fits no format.
bool qvxPixelFormatRange::Fits(const qvxPixelFormat& format) const {
  auto within = [](uint32_t value, uint32_t low, uint32_t high) {
    return low <= value && value <= high;
  };
  return within(format.bits_per_channel, minimum.bits_per_channel, maximum.bits_per_channel) &&
         within(format.channels, minimum.channels, maximum.channels) &&
         within(format.row_alignment, minimum.row_alignment, maximum.row_alignment) &&
         format.packing == minimum.packing && format.packing == maximum.packing &&
         format.channel_order == minimum.channel_order &&
         format.channel_order == maximum.channel_order;
}

qvxPixelFormat qvxPixelFormatRange::Preferred() const {
  qvxPixelFormat format = maximum;
  // Bounds of 0 and kAnyRowAlignment give 4, a minimum of 8 gives 8, and a maximum of 0 gives 0.
  format.row_alignment = std::min(std::max(minimum.row_alignment, 4u), maximum.row_alignment);
  return format;
}

// An empty list accepts nothing.
bool qvxFitsAny(const qvxPixelFormatRanges& ranges, const qvxPixelFormat& format) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const qvxPixelFormatRange& range) { return range.Fits(format); });
}
