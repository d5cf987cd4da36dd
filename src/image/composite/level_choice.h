// Which level of a resolution pyramid answers a request at a given scale. Pyramids and the format
// readers that keep levels of their own choose by this one rule.

#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "image/geometry.h"

// The smallest level that is at most about 5% smaller than the requested scale (an
// output-to-source ratio, counting as at most 1), comparing the longer side of each level with
// that of `full`. Among equal ratios below 1 the first wins; among levels of ratio exactly 1, the
// last, as long as no smaller one was chosen. Empty only when there are no levels that qualify,
// which cannot happen while one level has the full size.
std::optional<size_t> qvxChooseLevel(std::span<const qvxSize> levels, qvxSize full, float scale);

// The whole ratio by which coordinates of the full image are divided for a level: full / level,
// rounded half away from zero, and at least 1 so that no level is divided by zero.
int32_t qvxLevelRatio(int32_t full, int32_t level);
