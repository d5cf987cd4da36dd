// Reading and writing the samples of raw buffer images: a byte per channel, or a little-endian
// 16-bit word whose low bits hold the value.

#pragma once

#include <cstdint>

#include "image/pixel_format.h"

// 1 or 2. Bit-packed channels that are not whole bytes fail with 1035, formats without a size
// or with channels wider than 16 bits with code 8 naming the operation.
int qvxSampleBytes(const qvxPixelFormat& format, const char* operation);

inline uint32_t qvxReadSample(const uint8_t* p, int bytes) {
  return bytes == 1 ? p[0] : uint32_t{p[0]} | uint32_t{p[1]} << 8;
}

inline void qvxWriteSample(uint8_t* p, int bytes, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  if (bytes == 2) p[1] = static_cast<uint8_t>(value >> 8);
}

// Memory positions of red and blue: BGR keeps blue first, every other order red first.
inline int qvxRedIndex(const qvxPixelFormat& format) {
  return format.channel_order == qvxChannelOrder::kBgr ? 2 : 0;
}
inline int qvxBlueIndex(const qvxPixelFormat& format) { return 2 - qvxRedIndex(format); }
