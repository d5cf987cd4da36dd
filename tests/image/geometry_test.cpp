/*
 * Pins the rounding and edge behaviour of the coordinate helpers with worked numbers: halves go
 * away from zero, results beyond the 32-bit range saturate, and divisions without a usable divisor
 * fail with code 8. MapRectToRect is tested through a table, because it rewrites both of its
 * rectangles in place.
 */
#include "image/geometry.h"

#include <gtest/gtest.h>

#include <limits>

#include "image/image_fixtures.h"

namespace {

// Saturation matters because converting an out-of-range double or a NaN to int32_t is undefined in
// C++; here 1e300 gives the largest value and NaN gives 0.
TEST(GeometryTest, RoundsHalfAwayFromZeroAndSaturates) {
  const std::pair<double, int32_t> cases[] = {{2.5, 3},
                                              {-2.5, -3},
                                              {0.0, 0},
                                              {2.4999, 2},
                                              {-0.4, 0},
                                              {1e300, std::numeric_limits<int32_t>::max()},
                                              {-1e300, std::numeric_limits<int32_t>::min()},
                                              {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (auto [value, expected] : cases) EXPECT_EQ(qvxRound(value), expected) << value;
}

TEST(GeometryTest, PhysicalToPixelMatchesTheCentreAndCorners) {
  const qvxRect bounds{-1500000, -1500000, 1500000, 1500000};
  const qvxSize size{3000, 3000};
  // The bounds are 3000000 wide over 3000 pixels, so 1000 units make a pixel: (0 + 1500000) / 1000
  // = 1500.
  EXPECT_EQ(PhysicalToPixel({0, 0}, bounds, size), (qvxPoint{1500, 1500}));
  EXPECT_EQ(PhysicalToPixel({-1500000, -1500000}, bounds, size), (qvxPoint{0, 0}));
  // Outside the bounds stays outside the image: nothing is clipped.
  EXPECT_EQ(PhysicalToPixel({3000000, -3000000}, bounds, size), (qvxPoint{4500, -1500}));
  // Bounds of zero width leave no scale to divide by, so the call throws.
  EXPECT_EQ(Failure([&] { PhysicalToPixel({0, 0}, {5, 5, 5, 9}, size); }).first, 8u);
}

// One call of MapRectToRect: both rectangles with their limits, then what each should have become.
struct MapCase {
  qvxRect source, source_limit, destination, destination_limit;
  qvxRect source_after, destination_after;
};

TEST(GeometryTest, MapRectToRectClipsBothSidesInProportion) {
  const qvxRect image{0, 0, 1000, 800};
  const qvxRect output{0, 0, 200, 100};
  // The factor between the sides comes from the unclipped sizes. In the second case 400 source
  // pixels map to 100, so cutting 100 off the left moves the destination by 25 and cutting 40 off
  // the top moves it by 10. In the last, the right edge falls from 2100 to 1000, and 1100 / 2
  // takes 550 from 50, giving -500.
  const MapCase cases[] = {
      // Inside on both sides: unchanged.
      {{100, 50, 500, 350},
       image,
       {10, 20, 110, 95},
       output,
       {100, 50, 500, 350},
       {10, 20, 110, 95}},
      // Source leaves the image on the left and top: the destination's edges move by 1/4.
      {{-100, -40, 300, 360},
       image,
       {0, 0, 100, 100},
       output,
       {0, 0, 300, 360},
       {25, 10, 100, 100}},
      // Destination leaves the output on the right and bottom: the source shrinks by 4.
      {{0, 0, 400, 400}, image, {100, 50, 200, 150}, output, {0, 0, 400, 200}, {100, 50, 200, 100}},
      // Wholly outside: the source becomes empty.
      {{2000, 0, 2100, 100}, image, {0, 0, 50, 50}, output, {2000, 0, 1000, 100}, {0, 0, -500, 50}},
  };
  for (const MapCase& c : cases) {
    // Copies, because the call changes both rectangles and the table is const.
    qvxRect s = c.source, d = c.destination;
    MapRectToRect(s, c.source_limit, d, c.destination_limit);
    EXPECT_EQ(s, c.source_after);
    EXPECT_EQ(d, c.destination_after);
  }
  qvxRect empty{5, 5, 5, 10}, d{0, 0, 10, 10};
  MapRectToRect(empty, image, d, output);  // no factor to take: left alone
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(d, (qvxRect{0, 0, 10, 10}));
}

TEST(GeometryTest, DivideAndTransformPointsRound) {
  EXPECT_EQ(DividePoint({5, -5}, {2, 2}), (qvxPoint{3, -3}));
  EXPECT_EQ(Failure([] { DividePoint({1, 1}, {0, 1}); }).first, 8u);
  // The first two numbers are the offset and the last two the scale: 10 + 0.5 * 3 = 11.5 becomes
  // 12, and -10 + 2 * 1.25 = -7.5 becomes -8.
  EXPECT_EQ(TransformPoint({10, -10, 0.5f, 2.0f}, {3.0f, 1.25f}), (qvxPoint{12, -8}));
}

TEST(GeometryTest, RectCentreRoundsHalfAway) {
  EXPECT_EQ(qvxRectCentre({0, 0, 3, 5}), (qvxPoint{2, 3}));
  EXPECT_EQ(qvxRectCentre({-3, -3, 0, 0}), (qvxPoint{-2, -2}));
  // The width here does not fit in 32 bits, so left plus half an int32_t width would overflow; the
  // true centre is -0.5, which rounds to -1.
  EXPECT_EQ(qvxRectCentre({INT32_MIN, 0, INT32_MAX, 2}), (qvxPoint{-1, 1}));
}

TEST(GeometryTest, RectFromCentreRoundsHalfAway) {
  struct Case {
    qvxPoint centre;
    qvxSize size;
    qvxRect expected;
  };
  // Half the size is rounded, not the edge: 5 / 2 becomes 3, so left is 10 - 3 = 7 and right is 7
  // + 5 = 12. In the last case each edge saturates by itself, so bottom is INT32_MIN + 4 and not
  // the saturated top plus 8.
  const Case cases[] = {
      {{10, 10}, {5, 4}, {7, 8, 12, 12}},
      {{-10, 0}, {3, 1}, {-12, -1, -9, 0}},
      {{INT32_MAX, INT32_MIN}, {8, 8}, {INT32_MAX - 4, INT32_MIN, INT32_MAX, INT32_MIN + 4}},
  };
  for (const Case& c : cases) {
    const qvxRect rect = qvxRectFromCentre(c.centre, c.size);
    EXPECT_EQ(std::tie(rect.left, rect.top, rect.right, rect.bottom),
              std::tie(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom));
  }
}

}  // namespace
