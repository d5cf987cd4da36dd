// Points, rectangles and point sequences in annotation coordinates (full-resolution pixels from
// the image's centre). The list caches its bounds and answers the inside and nearest-vertex
// questions that the shapes ask.

#pragma once

#include <cstdint>
#include <vector>

#include "image/geometry.h"

struct qvxRectF {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  friend bool operator==(const qvxRectF&, const qvxRectF&) = default;
};

class qvxPointList {
 public:
  int32_t GetCount() const { return static_cast<int32_t>(points_.size()); }
  bool IsEmpty() const { return points_.empty(); }
  // The index must lie in 0 ... count - 1.
  const qvxPointF& GetPoint(int32_t index) const { return points_.at(index); }
  // The list must not be empty.
  const qvxPointF& GetLastPoint() const { return points_.back(); }
  const std::vector<qvxPointF>& GetPoints() const { return points_; }

  void SetPoint(int32_t index, qvxPointF point);
  void AddPoint(qvxPointF point);
  void RemoveLastPoint();
  // Shortens the list or pads it with (0, 0); the cached bounds stay as they are.
  void Resize(int32_t count);
  void Clear();

  // Moves the cached bounds with the points, so they stay valid.
  void Translate(qvxPointF offset);
  // About the origin, in degrees; positive turns clockwise with y pointing down.
  void Rotate(double angle);

  // Even-odd test against the closed outline, casting a ray towards +x.
  bool Contains(qvxPointF point) const;
  // The index of the nearest vertex (the first of equals); an empty list returns 0, leaves
  // nearest untouched and gives an infinite distance.
  int32_t NearestPoint(qvxPointF point, qvxPointF& nearest, float& distance) const;

  // An empty list has inverted bounds: left and top at the largest float, right and bottom at
  // its negation.
  qvxRectF GetBounds() const;
  void CalculateBounds() const;

 private:
  std::vector<qvxPointF> points_;
  // A cache of the points' extent, so queries stay const.
  mutable qvxRectF bounds_;
  mutable bool bounds_valid_ = false;
};
