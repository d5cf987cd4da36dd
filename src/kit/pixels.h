// The kit's view of pixels, and its geometric and filter operations on them. Source and destination
// never overlap, and no kernel touches a byte outside the pixels of the rectangles it is given.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kit/status.h"

namespace kit {

// Unsigned interleaved samples; 16-bit ones are in native byte order and need not be aligned.
enum class PixelType { kMono8, kColor8, kMono16, kColor16 };

constexpr int Channels(PixelType type) {
  return type == PixelType::kColor8 || type == PixelType::kColor16 ? 3 : 1;
}
constexpr int BytesPerSample(PixelType type) {
  return type == PixelType::kMono16 || type == PixelType::kColor16 ? 2 : 1;
}
constexpr int BytesPerPixel(PixelType type) { return Channels(type) * BytesPerSample(type); }

// A rectangle of pixels in somebody else's memory.
template <typename Byte>
struct BasicView {
  Byte* data = nullptr;
  ptrdiff_t stride = 0;  // Bytes from one row to the next.
  int width = 0;
  int height = 0;

  Byte* Row(int y) const { return data + y * stride; }
};
using View = BasicView<uint8_t>;
using ConstView = BasicView<const uint8_t>;

// The values are those of the public "interpolation" parameter.
enum class Interpolation : int32_t {
  kNearest = 1,
  kLinear = 2,
  kCubic = 4,
  kSupersample = 8,  // Area average; for resizing, and only when neither side grows.
  kLanczos = 16,
};

// The part of a source that a resize stretches over the whole destination.
struct Window {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The bytes of working memory that Resize needs; the memory may have any alignment and content.
Status ResizeBufferSize(PixelType type, Window window, int dst_width, int dst_height,
                        Interpolation interpolation, size_t& size);

// Pixels are squares: the outer edges of the window map to the outer edges of `dst`. Filters read
// the pixels of `src` around the window, and repeat the edge pixels of `src` beyond those. Equal
// sizes reproduce the pixels exactly, and a flat area stays exactly flat.
Status Resize(PixelType type, ConstView src, Window window, View dst, Interpolation interpolation,
              std::span<uint8_t> work);

// Takes source pixel (x, y) to (x cos a + y sin a + x_shift, y cos a - x sin a + y_shift).
struct Rotation {
  double degrees = 0;
  double x_shift = 0;
  double y_shift = 0;
  Interpolation interpolation = Interpolation::kNearest;
  // Blends the pixels that the source's outline crosses with what the destination held.
  bool smooth_edges = false;
};

// Destination pixels that the source does not reach keep their value.
Status Rotate(PixelType type, ConstView src, View dst, const Rotation& rotation);

// Both views have the same size.
Status Copy(PixelType type, ConstView src, View dst);

// Reverses the order of the rows, in place.
Status Mirror(PixelType type, View image);

// Writes the interior of `dst`, leaving its one-pixel frame alone: twice the source pixel less the
// mean of its eight neighbours. Both views have the same size, at least 3 x 3.
Status Sharpen(PixelType type, ConstView src, View dst);

}  // namespace kit
