// Raw buffer images filled from plain pictures, and the plain picture read back from one, so that
// tests compare pixels without going through the code under test twice.

#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "image/raw_buffer_image.h"
#include "support/picture.h"

// An 8-bit image in the default BGR layout (or grey for one channel) holding the picture's
// samples in memory order.
inline qvxRawBufferImage ImageOf(const Picture& picture) {
  const qvxPixelFormat format =
      picture.channels == 1
          ? qvxPixelFormat(8, 1, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kGrey)
          : kDefaultPixelFormat;
  qvxRawBufferImage image({picture.width, picture.height}, format);
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(picture.At(0, y), picture.Stride(), image.GetPixelAddress({0, y}));
  }
  return image;
}

inline Picture PictureOf(const qvxRawBufferImage& image) {
  Picture picture(image.GetPixelWidth(), image.GetPixelHeight(), image.GetNoChannels());
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(image.GetPixelAddress({0, y}), picture.Stride(), picture.At(0, y));
  }
  return picture;
}

// The samples (bytes or little-endian words) of one pixel.
inline std::vector<uint32_t> PixelAt(const qvxRawBufferImage& image, int x, int y) {
  const int bytes = image.GetPixelFormat().GetBytesPerChannel();
  const uint8_t* p = image.GetPixelAddress({x, y});
  std::vector<uint32_t> samples;
  for (int c = 0; c < image.GetNoChannels(); ++c, p += bytes) {
    samples.push_back(bytes == 1 ? p[0] : uint32_t{p[0]} | uint32_t{p[1]} << 8);
  }
  return samples;
}

inline void SetPixel(qvxRawBufferImage& image, int x, int y, std::vector<uint32_t> samples) {
  const int bytes = image.GetPixelFormat().GetBytesPerChannel();
  uint8_t* p = image.GetPixelAddress({x, y});
  for (uint32_t s : samples) {
    p[0] = static_cast<uint8_t>(s);
    if (bytes == 2) p[1] = static_cast<uint8_t>(s >> 8);
    p += bytes;
  }
}

// The code and info of what `fn` throws.
template <typename Fn>
std::pair<uint32_t, std::string> Failure(Fn fn) {
  try {
    fn();
  } catch (const qvxException& e) {
    return {e.GetCode(), e.GetInfo()};
  }
  return {0, "nothing thrown"};
}
