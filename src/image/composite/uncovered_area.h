// What of a rectangle a set of rectangles leaves bare: a composite clears only that before its
// parts draw, so that pixels a part paints whole are written once.

#pragma once

#include <span>
#include <vector>

#include "image/geometry.h"

// Disjoint rectangles whose union is the part of `area` outside every cover, in bands from the
// top. Beyond kMaxExactCovers covers the answer is `area` itself: never less than what is bare,
// and no costlier than clearing it.
inline constexpr size_t kMaxExactCovers = 1024;
std::vector<qvxRect> qvxUncoveredArea(const qvxRect& area, std::span<const qvxRect> covers);
