// The one rule by which every composite trims a scaling request before it draws: clip both
// rectangles to what exists on their sides, and draw nothing when either becomes empty.

#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "image/geometry.h"

// Clips `source` to `source_limit` and `destination` to `destination_limit`, each edge moving its
// counterpart in proportion (MapRectToRect). True when both still have something to draw.
[[nodiscard]] inline bool qvxClipScaling(qvxRect& source, const qvxRect& source_limit,
                                         qvxRect& destination, const qvxRect& destination_limit) {
  MapRectToRect(source, source_limit, destination, destination_limit);
  return !source.IsEmpty() && !destination.IsEmpty();
}

// The rectangle moved by (dx, dy); edges saturate at the int32 range, beyond any image.
inline qvxRect qvxMoveRect(const qvxRect& r, int32_t dx, int32_t dy) {
  const auto move = [](int32_t edge, int32_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{edge} + by,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  return {move(r.left, dx), move(r.top, dy), move(r.right, dx), move(r.bottom, dy)};
}
