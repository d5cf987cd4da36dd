#include "image/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/exception.h"
#include "image/image_exception.h"

int32_t qvxRound(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = value > 0 ? value + 0.5 : value - 0.5;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  if (rounded <= kLow) return std::numeric_limits<int32_t>::min();
  if (rounded >= kHigh) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

qvxRect qvxIntersect(const qvxRect& rect, const qvxRect& limit) {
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
  return {saturate(left), saturate(top), saturate(left + size.width), saturate(top + size.height)};
}

qvxPoint PhysicalToPixel(qvxPoint q, const qvxRect& bounds, qvxSize size) {
  const double physical_width = static_cast<double>(bounds.Width());
  const double physical_height = static_cast<double>(bounds.Height());
  if (physical_width == 0 || physical_height == 0) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "PhysicalToPixel");
  }
  const int32_t cx = qvxRound((double(bounds.left) + bounds.right) * 0.5);
  const int32_t cy = qvxRound((double(bounds.top) + bounds.bottom) * 0.5);
  return {qvxRound(size.width * 0.5 + (double(q.x) - cx) * size.width / physical_width),
          qvxRound((double(q.y) - cy) * size.height / physical_height + size.height * 0.5)};
}

void MapRectToRect(qvxRect& s, const qvxRect& sl, qvxRect& d, const qvxRect& dl) {
  // Nothing to scale, and no factor to divide by.
  if (s.IsEmpty() || d.IsEmpty()) return;
  const double fx = static_cast<double>(d.Width()) / static_cast<double>(s.Width());
  const double fy = static_cast<double>(d.Height()) / static_cast<double>(s.Height());
  if (s.left < sl.left) {
    d.left = qvxRound((double(sl.left) - s.left) * fx + d.left);
    s.left = sl.left;
  }
  if (s.top < sl.top) {
    d.top = qvxRound((double(sl.top) - s.top) * fy + d.top);
    s.top = sl.top;
  }
  if (d.left < dl.left) {
    s.left = qvxRound((double(dl.left) - d.left) / fx + s.left);
    d.left = dl.left;
  }
  if (d.top < dl.top) {
    s.top = qvxRound((double(dl.top) - d.top) / fy + s.top);
    d.top = dl.top;
  }
  if (s.right > sl.right) {
    d.right = qvxRound((double(sl.right) - s.right) * fx + d.right);
    s.right = sl.right;
  }
  if (s.bottom > sl.bottom) {
    d.bottom = qvxRound((double(sl.bottom) - s.bottom) * fy + d.bottom);
    s.bottom = sl.bottom;
  }
  if (d.right > dl.right) {
    s.right = qvxRound((double(dl.right) - d.right) / fx + s.right);
    d.right = dl.right;
  }
  if (d.bottom > dl.bottom) {
    s.bottom = qvxRound((double(dl.bottom) - d.bottom) / fy + s.bottom);
    d.bottom = dl.bottom;
  }
}

qvxPoint DividePoint(qvxPoint p, qvxSize ratio) {
  if (ratio.width == 0 || ratio.height == 0) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "DividePoint");
  }
  return {qvxRound(double(p.x) / ratio.width), qvxRound(double(p.y) / ratio.height)};
}

qvxPoint TransformPoint(const qvxTransform& t, qvxPointF p) {
  const float x = static_cast<float>(t.x_offset) + t.x_scale * p.x;
  const float y = static_cast<float>(t.y_offset) + t.y_scale * p.y;
  return {qvxRound(x), qvxRound(y)};
}
