// Points, sizes and rectangles in pixels or nanometres, and the conversions between pixel,
// physical and scaled coordinates. Every conversion rounds half away from zero through qvxRound.

#pragma once

#include <cstdint>

struct qvxPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const qvxPoint&) const = default;
};

struct qvxSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const qvxSize&) const = default;
};

// Right and bottom are exclusive. Extents are taken in 64 bits, so that no pair of edges
// overflows.
struct qvxRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int64_t Width() const { return int64_t{right} - left; }
  int64_t Height() const { return int64_t{bottom} - top; }
  // Nothing to draw: either extent is below 1.
  bool IsEmpty() const { return Width() < 1 || Height() < 1; }
  qvxPoint TopLeft() const { return {left, top}; }
  bool Contains(qvxPoint p) const {
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
  }
  bool operator==(const qvxRect&) const = default;
};

struct qvxPointF {
  float x = 0;
  float y = 0;
};

// Offsets in the target's units and scales from the source's.
struct qvxTransform {
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  float x_scale = 1;
  float y_scale = 1;
};

struct qvxPhysicalInfo {
  int32_t centre_x = 0;  // nanometres from the slide centre
  int32_t centre_y = 0;
  float nm_per_pixel_x = 0;
  float nm_per_pixel_y = 0;
  float lens = 0;
};

// Half away from zero: 2.5 gives 3, -2.5 gives -3. Values beyond the int32 range saturate and NaN
// gives 0, so that no conversion is undefined.
int32_t qvxRound(double value);

// {0, 0, size.width, size.height}.
inline qvxRect qvxRectOfSize(qvxSize size) { return {0, 0, size.width, size.height}; }
// The part of `rect` inside `limit`; may be empty.
qvxRect qvxIntersect(const qvxRect& rect, const qvxRect& limit);

// left = x - round(width / 2), top = y - round(height / 2), and the given size; edges beyond the
// int32 range saturate. So a size of 5 centred on 10 spans 7 to 12, a size of 4 spans 8 to 12.
qvxRect qvxRectFromCentre(qvxPoint centre, qvxSize size);
// The centre of the rectangle, each coordinate rounded half away from zero.
qvxPoint qvxRectCentre(const qvxRect& rect);

// The pixel of `size` at which the physical point `q` lies when the image spans `bounds`; points
// outside the bounds give pixels outside the image. Bounds without width or height fail with
// code 8, since no pixel corresponds to a point on them.
qvxPoint PhysicalToPixel(qvxPoint q, const qvxRect& bounds, qvxSize size);

// Clips a scaling from `source` into `destination` to what exists on both sides, moving each
// clipped edge's opposite edge in proportion. Callers test afterwards whether either rectangle
// became empty. Rectangles that are empty to begin with are left as they are.
void MapRectToRect(qvxRect& source, const qvxRect& source_limit, qvxRect& destination,
                   const qvxRect& destination_limit);

// A point scaled down by a ratio, as between pyramid levels. A zero ratio fails with code 8.
qvxPoint DividePoint(qvxPoint p, qvxSize ratio);

// round(offset + scale * p) in each direction, the sum formed in single precision.
qvxPoint TransformPoint(const qvxTransform& t, qvxPointF p);
