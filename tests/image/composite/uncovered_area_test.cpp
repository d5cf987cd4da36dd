/*
 * Checks qvxUncoveredArea by laying its answer and the covers over the same pixels and counting.
 * Coverage builds that count, so a pixel left out shows as 0 and one claimed twice as 2, while the
 * number of rectangles is compared separately. The last test turns to the limit on the number of
 * covers and to an empty area.
 */
#include "image/composite/uncovered_area.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every pixel of the area, marked 1 where a cover lies and counted once more for each bare
// rectangle over it: a correct answer leaves each pixel at exactly 1.
std::vector<int> Coverage(const qvxRect& area, const std::vector<qvxRect>& covers,
                          const std::vector<qvxRect>& bare) {
  const auto width = static_cast<int>(area.Width());
  std::vector<int> count(static_cast<size_t>(width * area.Height()), 0);
  const auto mark = [&](const qvxRect& r, bool once) {
    // Clipping keeps the index below inside the vector, since covers may reach far outside the
    // area.
    const qvxRect c = qvxIntersect(r, area);
    for (int y = c.top; y < c.bottom; ++y) {
      for (int x = c.left; x < c.right; ++x) {
        int& n = count[static_cast<size_t>((y - area.top) * width + (x - area.left))];
        // Covers may overlap each other, so they set the mark instead of adding to it; a bare
        // rectangle lying on a cover raises 1 to 2.
        n = once ? 1 : n + 1;
      }
    }
  };
  // Covers have to go first: setting 1 after the bare rectangles would wipe out a count of 2.
  for (const qvxRect& r : covers) mark(r, true);
  for (const qvxRect& r : bare) mark(r, false);
  return count;
}

TEST(UncoveredArea, LeavesExactlyWhatNoCoverTakes) {
  const qvxRect area{10, 20, 74, 84};
  const struct {
    const char* name;
    std::vector<qvxRect> covers;
    size_t rectangles;  // the bands joined where they continue each other
  } cases[] = {
      {"none", {}, 1},
      {"whole", {{0, 0, 100, 100}}, 0},
      {"a grid of four",
       {{10, 20, 42, 52}, {42, 20, 74, 52}, {10, 52, 42, 84}, {42, 52, 74, 84}},
       0},
      {"a grid short of the right",
       {{10, 20, 42, 52}, {42, 20, 70, 52}, {10, 52, 42, 84}, {42, 52, 70, 84}},
       1},
      {"a hole in the middle",
       {{10, 20, 74, 40}, {10, 60, 74, 84}, {10, 40, 30, 60}, {50, 40, 74, 60}},
       1},
      {"overlapping and outside", {{0, 0, 40, 50}, {30, 30, 90, 60}, {60, 70, 200, 200}}, 4},
      {"one pixel gap between parts", {{10, 20, 41, 84}, {42, 20, 74, 84}}, 1},
      {"empty covers", {{30, 30, 30, 60}, {40, 50, 20, 10}}, 1},
  };
  for (const auto& c : cases) {
    const std::vector<qvxRect> bare = qvxUncoveredArea(area, c.covers);
    const std::vector<int> count = Coverage(area, c.covers, bare);
    EXPECT_EQ(count, std::vector<int>(count.size(), 1)) << c.name;
    // Coverage can't tell one rectangle from the same ground cut in two, so the number is pinned
    // too. In "overlapping and outside" the bare parts are {40, 20, 74, 30}, {10, 50, 30, 60},
    // {10, 60, 74, 70} and {10, 70, 60, 84}.
    EXPECT_EQ(bare.size(), c.rectangles) << c.name;
  }
}

TEST(UncoveredArea, ManyCoversGiveTheWholeArea) {
  const qvxRect area{0, 0, 2000, 2};
  std::vector<qvxRect> covers;
  for (int32_t x = 0; x < 2000; ++x) covers.push_back({x, 0, x + 1, 2});
  // The 2000 strips tile the area completely, yet above kMaxExactCovers the whole area comes back
  // as uncovered. Cut down to the limit, the strips reach x = 1024 and the answer is exact again.
  EXPECT_EQ(qvxUncoveredArea(area, covers), (std::vector<qvxRect>{area}));
  covers.resize(kMaxExactCovers);
  EXPECT_EQ(qvxUncoveredArea(area, covers), (std::vector<qvxRect>{{1024, 0, 2000, 2}}));
  EXPECT_TRUE(qvxUncoveredArea({5, 5, 5, 9}, {}).empty());
}

}  // namespace
