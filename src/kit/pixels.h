// The kit's view of pixels, and its geometric and filter operations on them. Source and destination
// never overlap, and no kernel touches a byte outside the pixels of the rectangles it is given.
// Every operation checks its arguments first and changes nothing when it fails; it allocates
// nothing, and every choice of processor gives the same bytes.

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
  ptrdiff_t stride = 0;  // Bytes from one row to the next; at least those of a row's pixels.
  int width = 0;
  int height = 0;

  Byte* Row(int y) const { return data + y * stride; }
};
using View = BasicView<uint8_t>;
using ConstView = BasicView<const uint8_t>;

// The values are those of the public "interpolation" parameter. Where a resize shrinks a side,
// the linear, cubic and Lanczos kernels are widened by the factor, so that they average what they
// skip instead of aliasing.
enum class Interpolation : int32_t {
  kNearest = 1,      // The pixel under the centre of the destination pixel.
  kLinear = 2,       // Triangle of radius 1.
  kCubic = 4,        // Catmull-Rom, the cubic convolution with a = -0.5, radius 2.
  kSupersample = 8,  // Area average; for resizing, and only when neither side grows.
  kLanczos = 16,     // Lanczos with three lobes.
};

// The part of a source that a resize stretches over the whole destination.
struct Window {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The bytes of working memory that Resize needs; the memory may have any alignment and content. It
// holds the weight tables and one intermediate row. Fails as Resize does for bad sizes and
// interpolations.
Status ResizeBufferSize(PixelType type, Window window, int dst_width, int dst_height,
                        Interpolation interpolation, size_t& size);

// Pixels are squares: the outer edges of the window map to the outer edges of `dst`. Filters read
// the pixels of `src` around the window, and repeat the edge pixels of `src` beyond those. Equal
// sizes reproduce the pixels exactly, and a flat area stays exactly flat.
//
// The resize is separable, rows first: weights have 14 fraction bits and sum exactly to one for
// each output; 8-bit samples keep 6 fraction bits between the passes and 16-bit ones their
// overshoot, so results lie within one step of exact arithmetic for 8 bits. Extreme shrinking
// (beyond some thousands to one) loses accuracy, as each weight becomes a few units.
//
// Fails with kBadPixelType, kNullPointer (a view or `work`), kBadSize (empty or oversized views, a
// window outside `src`, too little `work`), kBadStride, or kBadInterpolation (an unknown code, or
// supersampling where a side grows).
Status Resize(PixelType type, ConstView src, Window window, View dst, Interpolation interpolation,
              std::span<uint8_t> work);

// Takes source pixel (x, y) to (x cos a + y sin a + x_shift, y cos a - x sin a + y_shift); pixel
// (x, y) is the square centred there. Whole quarter turns use exact sines, so they move pixels
// whole.
struct Rotation {
  double degrees = 0;
  double x_shift = 0;
  double y_shift = 0;
  // Nearest, linear or cubic (Catmull-Rom); samples beyond the source repeat its edge.
  Interpolation interpolation = Interpolation::kNearest;
  // Blends the pixels that the source's outline crosses with what the destination held, by how
  // much of each the source covers (its centre's distance inside the outline, plus half a pixel,
  // in each direction). Without it, a pixel is written when its centre falls inside the source.
  bool smooth_edges = false;
};

// Destination pixels that the source does not reach keep their value. Fails as Resize does, and
// with kBadFactor for an angle or shift that is not finite.
Status Rotate(PixelType type, ConstView src, View dst, const Rotation& rotation);

// Both views have the same size.
Status Copy(PixelType type, ConstView src, View dst);

// Reverses the order of the rows, in place.
Status Mirror(PixelType type, View image);

// Writes the interior of `dst`, leaving its one-pixel frame alone: twice the source pixel less the
// mean of its eight neighbours, rounded half up and clamped to the samples' range (which is
// unsigned for 16 bits as for 8). Both views have the same size, at least 3 x 3.
Status Sharpen(PixelType type, ConstView src, View dst);

}  // namespace kit
