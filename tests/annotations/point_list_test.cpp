/*
 * Checks a point list's hit test, nearest-point search and bounds on a 10 by 10 square, then on
 * degenerate lists: empty, a two-point line and a repeated point.
 */
#include "annotations/point_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The fourth point is not joined back to the first: Contains must supply the closing edge x = 0,
// or {-1, 5} would count one crossing and be inside.
qvxPointList Square() {
  qvxPointList list;
  for (const qvxPointF p : {qvxPointF{0, 0}, {10, 0}, {10, 10}, {0, 10}}) list.AddPoint(p);
  return list;
}

TEST(PointList, ContainsByEvenOddCrossings) {
  const struct {
    qvxPointF point;
    bool inside;
  } cases[] = {
      {{5, 5}, true},   {{10, 5}, false},  // the crossing at 10 is not beyond 10
      {{0, 5}, true},   {{5, 0}, false},   // every edge has both ends at y >= 0
      {{5, 10}, true},                     // only the vertical edges count, one crossing
      {{-1, 5}, false}, {{11, 5}, false},
  };
  const qvxPointList square = Square();
  qvxPointList repeated = Square();
  repeated.AddPoint({0, 10});  // a zero-length edge changes nothing
  for (const auto& c : cases) {
    EXPECT_EQ(square.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
    EXPECT_EQ(repeated.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
  }
  qvxPointList line;
  line.AddPoint({0, 0});
  line.AddPoint({10, 10});
  EXPECT_FALSE(line.Contains({5, 5}));
}

TEST(PointList, NearestPointKeepsTheFirstOfEquals) {
  const qvxPointList square = Square();
  qvxPointF nearest{-7, -7};
  float distance = 0;
  // Points 0 and 1 both lie sqrt(5*5 + 1*1) away, so the lower index wins.
  EXPECT_EQ(square.NearestPoint({5, -1}, nearest, distance), 0);
  EXPECT_FLOAT_EQ(nearest.x, 0);
  EXPECT_FLOAT_EQ(distance, std::sqrt(26.0f));

  qvxPointList empty;
  nearest = {-7, -7};
  // Index 0 is returned here too; only the infinite distance and the untouched nearest tell an
  // empty list apart.
  EXPECT_EQ(empty.NearestPoint({1, 1}, nearest, distance), 0);
  EXPECT_FLOAT_EQ(nearest.x, -7);
  EXPECT_TRUE(std::isinf(distance));
}

TEST(PointList, BoundsFollowChangesAndTranslation) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  qvxPointList empty;
  EXPECT_EQ(empty.GetBounds(), (qvxRectF{kLargest, kLargest, -kLargest, -kLargest}));
  empty.RemoveLastPoint();
  EXPECT_EQ(empty.GetCount(), 0);

  qvxPointList square = Square();
  EXPECT_EQ(square.GetBounds(), (qvxRectF{0, 0, 10, 10}));
  square.Translate({2, 3});
  EXPECT_EQ(square.GetBounds(), (qvxRectF{2, 3, 12, 13}));
  square.AddPoint({-5, 20});
  EXPECT_EQ(square.GetBounds(), (qvxRectF{-5, 3, 12, 20}));
  // Bounds must shrink again, so growing them on each change is not enough.
  square.RemoveLastPoint();
  EXPECT_EQ(square.GetBounds(), (qvxRectF{2, 3, 12, 13}));
  square.Rotate(90);
  const qvxRectF turned = square.GetBounds();
  // The turn is about the origin and maps (x, y) to (-y, x): y up to 13 gives left -13, x from 2
  // gives top 2.
  EXPECT_NEAR(turned.left, -13, 1e-4);
  EXPECT_NEAR(turned.top, 2, 1e-4);
}

}  // namespace
