#include "image/composite/uncovered_area.h"

#include <algorithm>

namespace {

// Adds the bare columns of the band [y0, y1), given the covers that span it. A bare run that
// continues one of the band above (`open`, rectangles ending at y0) lengthens it, so that a
// gap down the side of a grid of covers is one rectangle, not one a band.
void AddBand(std::vector<qvxRect>& bare, std::vector<size_t>& open, const qvxRect& area, int32_t y0,
             int32_t y1, std::vector<qvxRect>& spanning) {
  std::ranges::sort(spanning, {}, &qvxRect::left);
  std::vector<size_t> still_open;
  const auto add = [&](int32_t x0, int32_t x1) {
    for (const size_t k : open) {
      if (bare[k].left == x0 && bare[k].right == x1) {
        bare[k].bottom = y1;
        still_open.push_back(k);
        return;
      }
    }
    still_open.push_back(bare.size());
    bare.push_back({x0, y0, x1, y1});
  };
  int32_t x = area.left;
  for (const qvxRect& cover : spanning) {
    if (cover.left > x) add(x, cover.left);
    x = std::max(x, cover.right);
  }
  if (x < area.right) add(x, area.right);
  open = std::move(still_open);
}

}  // namespace

std::vector<qvxRect> qvxUncoveredArea(const qvxRect& area, std::span<const qvxRect> covers) {
  if (area.IsEmpty()) return {};
  if (covers.size() > kMaxExactCovers) return {area};
  std::vector<qvxRect> clipped;
  clipped.reserve(covers.size());
  std::vector<int32_t> edges{area.top, area.bottom};
  for (const qvxRect& cover : covers) {
    const qvxRect c = qvxIntersect(cover, area);
    if (c.IsEmpty()) continue;
    clipped.push_back(c);
    edges.push_back(c.top);
    edges.push_back(c.bottom);
  }
  std::ranges::sort(edges);
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<qvxRect> bare;
  std::vector<size_t> open;
  std::vector<qvxRect> spanning;
  for (size_t k = 0; k + 1 < edges.size(); ++k) {
    spanning.clear();
    for (const qvxRect& c : clipped) {
      if (c.top <= edges[k] && c.bottom >= edges[k + 1]) spanning.push_back(c);
    }
    AddBand(bare, open, area, edges[k], edges[k + 1], spanning);
  }
  return bare;
}
