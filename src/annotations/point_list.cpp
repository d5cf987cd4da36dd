/*
 * Keeps a sequence of vertices beside a lazily computed extent. Setting, adding and removing
 * points, clearing and rotating only mark the extent stale, and the next GetBounds call rebuilds
 * it through CalculateBounds; moving the list shifts the extent along instead. The rebuild runs
 * inside a const query and writes mutable members, so threads that share a list need a lock even
 * for reading its bounds.
 */
#include "annotations/point_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

void qvxPointList::SetPoint(int32_t index, qvxPointF point) {
  points_.at(index) = point;
  bounds_valid_ = false;
}

void qvxPointList::AddPoint(qvxPointF point) {
  points_.push_back(point);
  bounds_valid_ = false;
}

// On an empty list nothing is removed. The flag is cleared here because Resize leaves the cache
// alone.
void qvxPointList::RemoveLastPoint() {
  if (!points_.empty()) Resize(GetCount() - 1);
  bounds_valid_ = false;
}

void qvxPointList::Resize(int32_t count) {
  points_.resize(static_cast<size_t>(std::max(count, 0)));
}

void qvxPointList::Clear() {
  points_.clear();
  bounds_valid_ = false;
}

void qvxPointList::Translate(qvxPointF offset) {
  for (qvxPointF& p : points_) {
    p.x += offset.x;
    p.y += offset.y;
  }
  // Done even when the cache is stale: the shifted numbers are then overwritten before GetBounds
  // returns them.
  bounds_.left += offset.x;
  bounds_.right += offset.x;
  bounds_.top += offset.y;
  bounds_.bottom += offset.y;
}

void qvxPointList::Rotate(double angle) {
  const double theta = angle * std::numbers::pi / 180.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  for (qvxPointF& p : points_) {
    const double x = p.x;
    const double y = p.y;
    p = {static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c)};
  }
  bounds_valid_ = false;
}

bool qvxPointList::Contains(qvxPointF point) const {
  const size_t n = points_.size();
  if (n < 3) return false;
  bool inside = false;
  // In the square (0,0), (4,0), (4,4), (0,4) the point (1,2) finds the right edge's crossing at x
  // = 4 and flips once, while the left edge's crossing at 0 is not beyond it: inside. Horizontal
  // edges are skipped by the test below, so dh is not zero in the division.
  for (size_t i = 0; i < n; ++i) {
    const qvxPointF& a = points_[i];
    const qvxPointF& b = points_[(i + 1) % n];
    // Only edges with one end above the ray (y < p.y) and the other on or below it count.
    if ((point.y > a.y && point.y > b.y) || (a.y >= point.y && b.y >= point.y)) continue;
    const float dx = b.x - a.x;
    const float dy = point.y - a.y;
    const float dh = b.y - a.y;
    const double crossing = static_cast<double>(dx) * dy / dh + a.x;
    if (crossing > point.x) inside = !inside;
  }
  return inside;
}

int32_t qvxPointList::NearestPoint(qvxPointF point, qvxPointF& nearest, float& distance) const {
  double best = std::numeric_limits<double>::max();
  int32_t index = 0;
  for (size_t i = 0; i < points_.size(); ++i) {
    const float dx = points_[i].x - point.x;
    const float dy = points_[i].y - point.y;
    const float q = dx * dx + dy * dy;
    if (static_cast<double>(q) < best) {
      best = q;
      index = static_cast<int32_t>(i);
      nearest = points_[i];
    }
  }
  const double root = std::sqrt(best);
  // The root of the largest double does not fit a float: that is the empty list's infinity.
  distance = root > std::numeric_limits<float>::max() ? std::numeric_limits<float>::infinity()
                                                      : static_cast<float>(root);
  return index;
}

qvxRectF qvxPointList::GetBounds() const {
  if (!bounds_valid_) CalculateBounds();
  return bounds_;
}

void qvxPointList::CalculateBounds() const {
  constexpr float kLargest = std::numeric_limits<float>::max();
  bounds_ = {kLargest, kLargest, -kLargest, -kLargest};
  for (const qvxPointF& p : points_) {
    bounds_.left = std::min(bounds_.left, p.x);
    bounds_.top = std::min(bounds_.top, p.y);
    bounds_.right = std::max(bounds_.right, p.x);
    bounds_.bottom = std::max(bounds_.bottom, p.y);
  }
  bounds_valid_ = true;
}
