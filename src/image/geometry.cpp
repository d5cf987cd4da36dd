/*
 * Rounds, intersects, clips and converts coordinates. The functions share no state; those that
 * scale work in floating point and come back to int32 through qvxRound, whose saturation keeps
 * extreme input defined. PhysicalToPixel and DividePoint throw where they would divide by zero,
 * while MapRectToRect returns early.
 */
#include "image/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/exception.h"
#include "image/image_exception.h"

int32_t qvxRound(double value) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  // The cast truncates towards zero, so adding a half with the value's sign rounds: 2.4 becomes
  // 2.9 and then 2, -2.5 becomes -3.
  const double rounded = value > 0 ? value + 0.5 : value - 0.5;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  if (rounded <= kLow) return std::numeric_limits<int32_t>::min();
  if (rounded >= kHigh) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

qvxRect qvxIntersect(const qvxRect& rect, const qvxRect& limit) {
  // Rectangles that do not meet give crossed edges, not zeros: 0 to 10 against 20 to 30 gives left
  // 20 and right 10, which IsEmpty reports as empty.
  return {std::max(rect.left, limit.left), std::max(rect.top, limit.top),
          std::min(rect.right, limit.right), std::min(rect.bottom, limit.bottom)};
}

qvxRect qvxRectFromCentre(qvxPoint centre, qvxSize size) {
  const auto saturate = [](int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  const int64_t left = int64_t{centre.x} - qvxRound(size.width * 0.5);
  const int64_t top = int64_t{centre.y} - qvxRound(size.height * 0.5);
  // The far edges come from the near ones plus the size, not from a second rounding, so the size
  // is kept exactly unless an edge saturates.
  return {saturate(left), saturate(top), saturate(left + size.width), saturate(top + size.height)};
}

qvxPoint qvxRectCentre(const qvxRect& rect) {
  return {qvxRound((double(rect.left) + rect.right) * 0.5),
          qvxRound((double(rect.top) + rect.bottom) * 0.5)};
}

qvxPoint PhysicalToPixel(qvxPoint q, const qvxRect& bounds, qvxSize size) {
  const double physical_width = static_cast<double>(bounds.Width());
  const double physical_height = static_cast<double>(bounds.Height());
  if (physical_width == 0 || physical_height == 0) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "PhysicalToPixel");
  }
  const auto [cx, cy] = qvxRectCentre(bounds);
  // Scales the distance from the centre: with 100 pixels over 0 to 1000, the point 250 gives 50 +
  // (250 - 500) * 100 / 1000 = 25.
  return {qvxRound(size.width * 0.5 + (double(q.x) - cx) * size.width / physical_width),
          qvxRound((double(q.y) - cy) * size.height / physical_height + size.height * 0.5)};
}

void MapRectToRect(qvxRect& source, const qvxRect& source_limit, qvxRect& destination,
                   const qvxRect& destination_limit) {
  // Nothing to scale, and no factor to divide by.
  if (source.IsEmpty() || destination.IsEmpty()) return;
  // Both factors are fixed before any edge moves, so each step below uses the scale of the
  // original request.
  const double fx = static_cast<double>(destination.Width()) / static_cast<double>(source.Width());
  const double fy =
      static_cast<double>(destination.Height()) / static_cast<double>(source.Height());
  if (source.left < source_limit.left) {
    // With a factor of 2, a source starting at 0 and limited to 20 moves a destination edge from 0
    // to 40.
    destination.left = qvxRound((double(source_limit.left) - source.left) * fx + destination.left);
    source.left = source_limit.left;
  }
  if (source.top < source_limit.top) {
    destination.top = qvxRound((double(source_limit.top) - source.top) * fy + destination.top);
    source.top = source_limit.top;
  }
  // Tests the edge as the source clip left it, so the two clips add up; dividing by the factor
  // leads back to source units.
  if (destination.left < destination_limit.left) {
    source.left = qvxRound((double(destination_limit.left) - destination.left) / fx + source.left);
    destination.left = destination_limit.left;
  }
  if (destination.top < destination_limit.top) {
    source.top = qvxRound((double(destination_limit.top) - destination.top) / fy + source.top);
    destination.top = destination_limit.top;
  }
  if (source.right > source_limit.right) {
    // The difference is negative here and pulls the edge in: source right 100 limited to 80 at
    // factor 2 takes 200 to 160.
    destination.right =
        qvxRound((double(source_limit.right) - source.right) * fx + destination.right);
    source.right = source_limit.right;
  }
  if (source.bottom > source_limit.bottom) {
    destination.bottom =
        qvxRound((double(source_limit.bottom) - source.bottom) * fy + destination.bottom);
    source.bottom = source_limit.bottom;
  }
  if (destination.right > destination_limit.right) {
    source.right =
        qvxRound((double(destination_limit.right) - destination.right) / fx + source.right);
    destination.right = destination_limit.right;
  }
  if (destination.bottom > destination_limit.bottom) {
    source.bottom =
        qvxRound((double(destination_limit.bottom) - destination.bottom) / fy + source.bottom);
    destination.bottom = destination_limit.bottom;
  }
}

qvxPoint DividePoint(qvxPoint p, qvxSize ratio) {
  if (ratio.width == 0 || ratio.height == 0) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "DividePoint");
  }
  return {qvxRound(double(p.x) / ratio.width), qvxRound(double(p.y) / ratio.height)};
}

qvxPoint TransformPoint(const qvxTransform& t, qvxPointF p) {
  // A float holds whole numbers exactly only up to 16,777,216, so larger offsets may lose their
  // last digits.
  const float x = static_cast<float>(t.x_offset) + t.x_scale * p.x;
  const float y = static_cast<float>(t.y_offset) + t.y_scale * p.y;
  return {qvxRound(x), qvxRound(y)};
}
