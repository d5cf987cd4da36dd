// How uncompressed pixels lie in memory, and the ranges of formats through which images and
// destinations agree on one. Row lengths are exact integers, whatever the width.

#pragma once

#include <cstdint>
#include <vector>

struct qvxPacking {
  static constexpr uint32_t kBits = 1;        // a pixel takes bits x channels bits
  static constexpr uint32_t kWholeBytes = 2;  // each channel takes ceil(bits / 8) bytes
};

struct qvxChannelOrder {
  static constexpr uint32_t kRgb = 1;  // red first in memory
  static constexpr uint32_t kBgr = 2;  // blue first
  static constexpr uint32_t kGrey = 3;
  static constexpr uint32_t kOther = 4;
};

struct qvxPixelFormat {
  uint32_t bits_per_channel = 0;
  uint32_t channels = 0;
  uint32_t packing = 0;        // qvxPacking; any other value has no size
  uint32_t row_alignment = 0;  // rows are padded to a multiple of this many bytes; 0 = none
  uint32_t channel_order = 0;  // qvxChannelOrder

  constexpr qvxPixelFormat() = default;
  constexpr qvxPixelFormat(uint32_t bits, uint32_t channel_count, uint32_t packing_kind,
                           uint32_t alignment, uint32_t order)
      : bits_per_channel(bits),
        channels(channel_count),
        packing(packing_kind),
        row_alignment(alignment),
        channel_order(order) {}

  bool operator==(const qvxPixelFormat&) const = default;
  // All five fields 0: asks a raw buffer to keep the format it has.
  bool IsUnspecified() const { return *this == qvxPixelFormat(); }

  // Bit-packed formats whose bits are not a multiple of 8 fail with 1035.
  int32_t GetBytesPerChannel() const;
  float GetFractionalBytesPerPixel() const;
  // Bit-packed formats whose bits x channels are not a multiple of 8 fail with 1034.
  int32_t GetBytesPerPixel() const;
  // Bits of one pixel; 0 for a packing without a size.
  uint64_t GetBitsPerPixel() const;
  // Channels of whole bytes, one byte each: the layout of 8-bit samples.
  bool HasByteSamples() const;

  // The bytes of a row of `width` pixels, rounded up to the alignment.
  int64_t GetBytesPerLine(int64_t width) const;
  // The bytes after the whole bytes of a row's pixels, up to the alignment.
  int64_t GetPadBytes(int64_t width) const;
};

inline constexpr qvxPixelFormat kDefaultPixelFormat{8, 3, qvxPacking::kWholeBytes, 4,
                                                    qvxChannelOrder::kBgr};
inline constexpr qvxPixelFormat kRgb24PixelFormat{8, 3, qvxPacking::kWholeBytes, 0,
                                                  qvxChannelOrder::kRgb};
inline constexpr qvxPixelFormat kUnspecifiedPixelFormat{};

// An alignment bound that accepts any alignment from the minimum's up.
inline constexpr uint32_t kAnyRowAlignment = 2147483647;

struct qvxPixelFormatRange {
  qvxPixelFormat minimum;
  qvxPixelFormat maximum;

  // Bits, channels and alignment within the bounds; packing and order equal to both bounds'.
  bool Fits(const qvxPixelFormat& format) const;
  // The format a range stands for where one has to be chosen: the maximum, with the alignment
  // min(max(minimum's, 4), maximum's).
  qvxPixelFormat Preferred() const;
};

// Best first.
using qvxPixelFormatRanges = std::vector<qvxPixelFormatRange>;

// The one-entry list that accepts exactly `format`.
inline qvxPixelFormatRanges qvxExactFormat(const qvxPixelFormat& format) {
  return {{format, format}};
}
bool qvxFitsAny(const qvxPixelFormatRanges& ranges, const qvxPixelFormat& format);
