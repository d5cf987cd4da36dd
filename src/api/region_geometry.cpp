#include "api/region_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

qvxRect qvxrRotateRect(const qvxRect& rect, double degrees) {
  const double theta = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const qvxPoint corners[] = {{rect.left, rect.top},
                              {rect.right, rect.top},
                              {rect.left, rect.bottom},
                              {rect.right, rect.bottom}};
  qvxRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const qvxPoint& corner : corners) {
    const int32_t x = qvxRound(corner.x * c - corner.y * s);
    const int32_t y = qvxRound(corner.x * s + corner.y * c);
    bounds.left = std::min(bounds.left, x);
    bounds.top = std::min(bounds.top, y);
    bounds.right = std::max(bounds.right, x);
    bounds.bottom = std::max(bounds.bottom, y);
  }
  return bounds;
}
