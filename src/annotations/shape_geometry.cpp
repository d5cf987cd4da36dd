/*
 * Supplies the stateless arithmetic beneath the annotation shapes: distance tests against segments
 * and polylines, line crossings, growing of bounds, and conversion between coordinates and
 * nanometres. The polyline test is built on the segment test, and remapping goes from one
 * transform's coordinates to nanometres and on to the other's. Results bound for integers are
 * clamped and integer differences are taken in 64 bits, so extreme input saturates instead of
 * overflowing.
 */
#include "annotations/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "annotations/annotation.h"

namespace {

constexpr double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<int32_t>::max();

// Converting NaN or an out-of-range double to an integer is undefined, so both cases are settled
// before the cast.
int32_t Saturate(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, kInt32Min, kInt32Max));
}

float SquaredDistance(qvxPointF a, qvxPointF b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

int32_t qvxTruncateToInt32(double value) { return Saturate(std::trunc(value)); }

int64_t qvxTruncateToInt64(double value) {
  // The largest double below 2^63, so that the conversion is defined.
  constexpr double kLimit = 9223372036854774784.0;
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::clamp(std::trunc(value), -kLimit, kLimit));
}

// t is the position of the point's projection along the segment, 0 at a and 1 at b; outside that
// range the nearer end decides. The width counts both sides. With a = (0,0), b = (10,0), point
// (5,3) and width 6, t is 0.5, across is -0.3, and 0.3 * 10 = 3 just reaches the half-width.
bool qvxIsNearSegment(qvxPointF point, qvxPointF a, qvxPointF b, float width) {
  const qvxPointF d{point.x - a.x, point.y - a.y};
  const qvxPointF v{b.x - a.x, b.y - a.y};
  const float length2 = v.x * v.x + v.y * v.y;
  // A degenerate segment gives NaN here and falls to the distance from its ends.
  const float t = (d.x * v.x + d.y * v.y) / length2;
  const double half_width = width * 0.5;
  if (t >= 0 && t <= 1) {
    const float across = ((a.y - point.y) * v.x - (a.x - point.x) * v.y) / length2;
    return half_width >= std::fabs(across) * std::sqrt(length2);
  }
  return half_width >= std::sqrt(std::min(SquaredDistance(point, a), SquaredDistance(point, b)));
}

bool qvxIsNearPolyline(qvxPointF point, std::span<const qvxPointF> points, float width,
                       bool closed) {
  if (points.size() < 2) return false;
  // Half of this lies on either side, so a hit reaches 6 * width from the line.
  const float reach = 12 * width;
  if (closed && qvxIsNearSegment(point, points.back(), points.front(), reach)) return true;
  for (size_t i = 1; i < points.size(); ++i) {
    if (qvxIsNearSegment(point, points[i - 1], points[i], reach)) return true;
  }
  return false;
}

// Treats both pairs as endless lines. For (0,0), (1,1) and (0,4), (4,4), n is -16 and m is -4, so
// t = 4 and the crossing is (4,4), beyond b. Parallel lines make m zero and must not reach the
// division.
qvxPointF qvxLineIntersection(qvxPointF a, qvxPointF b, qvxPointF c, qvxPointF d) {
  const float n = (a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y);
  const float m = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
  if (n == 0 || m == 0) {
    return {static_cast<float>((b.x + c.x) * 0.5), static_cast<float>((b.y + c.y) * 0.5)};
  }
  const float t = n / m;
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// The growth is shared by both sides: 0 to 10 with growth 4 becomes -2 to 12. Right and bottom are
// built from left and top, so rounding the centre does not alter the size.
qvxRect qvxInflateBounds(const qvxRect& bounds, int32_t growth) {
  const int64_t width = int64_t{bounds.right} - bounds.left + growth;
  const int64_t height = int64_t{bounds.bottom} - bounds.top + growth;
  const int32_t cx = qvxRound((int64_t{bounds.left} + bounds.right) * 0.5);
  const int32_t cy = qvxRound((int64_t{bounds.top} + bounds.bottom) * 0.5);
  qvxRect grown;
  grown.left = Saturate(cx - std::round(width * 0.5));
  grown.top = Saturate(cy - std::round(height * 0.5));
  grown.right = Saturate(static_cast<double>(grown.left) + static_cast<double>(width));
  grown.bottom = Saturate(static_cast<double>(grown.top) + static_cast<double>(height));
  return grown;
}

qvxPoint qvxAnnotationToPhysical(const qvxAnnotationTransform& transform, qvxPointF point) {
  return TransformPoint(transform, point);
}

qvxPointF qvxRemapPoint(qvxPointF point, const qvxAnnotationTransform& from,
                        const qvxAnnotationTransform& to, qvxPoint shift) {
  const qvxPoint nm = qvxAnnotationToPhysical(from, point);
  // The offset is removed while the value is still an integer, since a float would lose the low
  // digits of a large position.
  const int64_t x = int64_t{nm.x} + shift.x - to.x_offset;
  const int64_t y = int64_t{nm.y} + shift.y - to.y_offset;
  return {static_cast<float>(x) / to.x_scale, static_cast<float>(y) / to.y_scale};
}

// Cuts towards zero, so a round trip can lose a fraction: 2.5 with scale 3 and offset 100 gives
// 107, which qvxNanometresToCoordinate turns into about 2.33.
int32_t qvxTruncateToNanometres(float value, int32_t offset, float scale) {
  return qvxTruncateToInt32(scale * value + static_cast<float>(offset));
}

float qvxNanometresToCoordinate(int32_t value, int32_t offset, float scale) {
  // In 64 bits, since both ends of the int32 range may meet here.
  return static_cast<float>(int64_t{value} - offset) / scale;
}
