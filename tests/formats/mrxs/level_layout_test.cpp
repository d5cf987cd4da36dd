#include "formats/mrxs/level_layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct LayoutCase {
  int divisions;
  int level;
  int parts_per_side;
  int part_factor;
  int steps;
  int part_width;  // of stored images of 64 x 48 pixels
  int part_height;
};

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.divisions << " divisions, level " << c.level;
}

class LevelLayoutTest : public testing::TestWithParam<LayoutCase> {};

// With the part factor fixed at 4, levels beyond D of slides with 1, 2 or 8 divisions got parts
// of the wrong size; each part must be one camera image reduced by 2^L.
TEST_P(LevelLayoutTest, CutsStoredImagesByCameraImage) {
  const LayoutCase c = GetParam();
  const qvxMrxsLevelLayout layout({c.level, c.divisions, 64, 64, 64, 48});
  EXPECT_EQ(layout.GetPartsPerSide(), c.parts_per_side);
  EXPECT_EQ(layout.GetPartFactor(), c.part_factor);
  EXPECT_EQ(layout.GetStepsPerSide(), c.steps);
  std::vector<qvxMrxsPart> parts;
  const auto steps = layout.Steps(0);
  ASSERT_EQ(steps.size(), static_cast<size_t>(c.steps * c.steps));
  layout.AddParts(steps[0], 0, {0, 0}, parts);
  ASSERT_EQ(parts.size(), static_cast<size_t>(c.parts_per_side * c.parts_per_side));
  EXPECT_EQ(parts[0].source.right - parts[0].source.left, c.part_width);
  EXPECT_EQ(parts[0].source.bottom - parts[0].source.top, c.part_height);
}

INSTANTIATE_TEST_SUITE_P(
    Divisions, LevelLayoutTest,
    testing::Values(LayoutCase{4, 0, 1, 1, 1, 64, 48}, LayoutCase{4, 2, 4, 1, 1, 16, 12},
                    LayoutCase{4, 3, 1, 4, 2, 32, 24}, LayoutCase{1, 2, 1, 1, 4, 16, 12},
                    LayoutCase{2, 1, 2, 1, 1, 32, 24}, LayoutCase{2, 2, 1, 2, 2, 32, 24},
                    LayoutCase{8, 4, 1, 8, 2, 32, 24}));

TEST(LevelLayout, PlacesPartsByTheirCameraAndCountsGridImages) {
  // D = 4, level 0: one part per stored image, at the camera plus its grid offset.
  const qvxMrxsLevelLayout level0({0, 4, 8, 8, 64, 48});
  std::vector<qvxMrxsPart> parts;
  const int64_t index = 2 * 8 + 5;  // row 2, column 5
  const auto steps = level0.Steps(index);
  ASSERT_EQ(steps.size(), 1U);
  EXPECT_EQ(steps[0].camera, 0 * 2 + 1);
  level0.AddParts(steps[0], index, {1000, 2000}, parts);
  ASSERT_EQ(parts.size(), 1U);
  EXPECT_EQ(parts[0].placement, (qvxRect{1000 + 1 * 64, 2000 + 2 * 48, 1064 + 64, 2096 + 48}));
  EXPECT_EQ(parts[0].grid, (qvxPoint{5, 2}));

  // D = 4, level 3: a stored image covers 2 x 2 camera images, each placed by its own position.
  const qvxMrxsLevelLayout level3({3, 4, 16, 16, 64, 48});
  const auto coarse = level3.Steps(8 * 16 + 8);
  ASSERT_EQ(coarse.size(), 4U);
  EXPECT_EQ(coarse[3].camera, 3 * 4 + 3);
  parts.clear();
  level3.AddParts(coarse[3], 8 * 16 + 8, {800, 1600}, parts);
  ASSERT_EQ(parts.size(), 1U);
  EXPECT_EQ(parts[0].source, (qvxRect{32, 24, 64, 48}));
  EXPECT_EQ(parts[0].placement, (qvxRect{100, 200, 132, 224}));
  EXPECT_EQ(parts[0].grid, (qvxPoint{3, 3}));  // in camera images
}

TEST(LevelLayout, SkipsCameraStepsBeyondTheGrid) {
  const qvxMrxsLevelLayout layout({3, 4, 12, 4, 64, 48});
  const auto steps = layout.Steps(8);  // the block starting at column 8 of 12
  ASSERT_EQ(steps.size(), 1U);
  EXPECT_EQ(steps[0].x0, 8);
  EXPECT_EQ(steps[0].y0, 0);
}

}  // namespace
