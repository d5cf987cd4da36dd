/*
 * Picks the pyramid level for a scale by comparing longer sides, and gives the whole-number
 * divisor that carries full-image coordinates to that level.
 */
#include "image/composite/level_choice.h"

#include <algorithm>

std::optional<size_t> qvxChooseLevel(std::span<const qvxSize> levels, qvxSize full, float scale) {
  // Single precision throughout, as the level ratios have always been compared.
  const float limit = std::min(1.0f, scale);
  const auto full_side = static_cast<float>(std::max(full.width, full.height));
  float best = 1.0f;
  std::optional<size_t> chosen;
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto side = static_cast<float>(std::max(levels[i].width, levels[i].height));
    const float ratio = side / full_side;
    // With sides 1000, 500 and 250 and a scale of 0.26, 250 passes because 0.25 * 1.05 is 0.2625.
    if (ratio * 1.05f < limit) continue;
    if (best > ratio || best == 1.0f) {
      best = ratio;
      chosen = i;
    }
  }
  return chosen;
}

int32_t qvxLevelRatio(int32_t full, int32_t level) {
  if (level <= 0) return 1;
  const float ratio = static_cast<float>(full) / static_cast<float>(level);
  return std::max(1, qvxRound(ratio));
}
