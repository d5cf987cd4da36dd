// How a rectangle of one image's pixels is found in another image that shows part of the same
// slide. Both are placed by their physical bounds; each edge is carried through the physical
// frame and rounded once. So a rectangle keeps its place and size whatever its parity or offset,
// and rectangles that meet in the one image meet in the other: no window is moved or resampled by
// the rounding of a centre, and neighbouring windows leave neither a gap nor an overlap.

#pragma once

#include <cstdint>

#include "image/geometry.h"

class qvxFrameMapping {
 public:
  // Pixels of an image of `from_size` spanning `from_bounds` into pixels of one of `to_size`
  // spanning `to_bounds`. Where either image has no physical or pixel extent there is nothing to
  // place it by, and rectangles are taken as they are.
  qvxFrameMapping(const qvxRect& from_bounds, qvxSize from_size, const qvxRect& to_bounds,
                  qvxSize to_size);

  // Each edge rounded half up, which, unlike half away from zero, moves every edge alike on
  // either side of the origin; edges beyond the int32 range saturate.
  qvxRect Map(const qvxRect& rect) const;
  // The rectangle's physical extent in the frame of `from_bounds`, widened to whole nanometres.
  static qvxRect PhysicalExtent(const qvxRect& rect, const qvxRect& from_bounds, qvxSize from_size);

 private:
  // to = offset + from x scale.
  struct Axis {
    double offset = 0;
    double scale = 1;
  };
  static Axis MakeAxis(int32_t from_low, int64_t from_extent, int32_t from_pixels, int32_t to_low,
                       int64_t to_extent, int32_t to_pixels);

  Axis x_;
  Axis y_;
};
