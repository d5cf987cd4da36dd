// Fixtures of the JPEG image tests and benchmarks: restart-marker offsets as a scanner stores
// them, and the pictures that regions of an image decode to.

#pragma once

#include <cstring>
#include <vector>

#include "image/raw_buffer_image.h"
#include "support/picture.h"

namespace jpeg_fixtures {

// The offsets' low words as a scanner stores them.
inline Bytes LowWords(const std::vector<uint64_t>& offsets) {
  Bytes words;
  for (uint64_t offset : offsets) {
    for (int i = 0; i < 4; ++i) words.push_back(static_cast<uint8_t>(offset >> (8 * i)));
  }
  return words;
}

inline qvxRawBufferImage RgbCanvas(int width, int height) {
  return qvxRawBufferImage({width, height}, kRgb24PixelFormat);
}

inline Picture ToPicture(const qvxRawBufferImage& image) {
  Picture picture(image.GetPixelWidth(), image.GetPixelHeight(), image.GetNoChannels());
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(picture.At(0, y), image.GetPixelAddress({0, y}), picture.Stride());
  }
  return picture;
}

}  // namespace jpeg_fixtures
