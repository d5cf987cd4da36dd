/*
 * Checks an image made of the same picture at several resolutions, which answers a request from
 * one suitable level. Solid tiles stand for the levels and log their calls, so the tests see which
 * level was asked and for which rectangle in its own pixels. Further tests cover the choice of
 * level by itself, the stored ratio between levels, how metadata and formats are gathered, and the
 * errors for bad input or a closed image.
 */
#include "image/composite/pyramid_image.h"

#include <gtest/gtest.h>

#include "image/composite/level_choice.h"
#include "image/composite/solid_tile.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"

namespace {

// A level's id is its index, and all levels share one physical rectangle, as views of the same
// area. The log may be null, in which case the tiles record nothing.
std::vector<std::unique_ptr<qvxImage>> Levels(const std::vector<qvxSize>& sizes, TileLog* log) {
  std::vector<std::unique_ptr<qvxImage>> levels;
  int id = 0;
  for (qvxSize size : sizes) {
    auto level = Tile(size, static_cast<uint8_t>(10 * id), id, log);
    level->SetPhysicalBounds({-1000, -750, 1000, 750});
    levels.push_back(std::move(level));
    ++id;
  }
  return levels;
}

TEST(PyramidImageTest, ChoosesTheSmallestLevelThatSuffices) {
  const std::vector<qvxSize> sizes = {{1024, 768}, {512, 384}, {256, 192}};
  // Level 1 has half the full width, so 0.5 is just enough for it; 0.49 and 0.3 still need it
  // because level 2 offers only 0.25. At 2.0 no level suffices and the largest is used.
  for (auto [scale, level] :
       {std::pair{2.0f, 0}, {1.0f, 0}, {0.5f, 1}, {0.49f, 1}, {0.3f, 1}, {0.24f, 2}, {0.0f, 2}}) {
    EXPECT_EQ(qvxChooseLevel(sizes, sizes[0], scale), static_cast<size_t>(level)) << scale;
  }
  // Of two levels of the full size, the later answers full-scale requests.
  const std::vector<qvxSize> twins = {{100, 100}, {100, 100}, {50, 50}};
  EXPECT_EQ(qvxChooseLevel(twins, twins[0], 1.0f), 1u);
}

TEST(PyramidImageTest, ARegionIsDrawnByOneLevelInItsOwnPixels) {
  TileLog log;
  qvxPyramidImage pyramid(Levels({{1024, 768}, {512, 384}, {256, 192}}, &log));
  EXPECT_EQ(pyramid.GetPixelSize(), (qvxSize{1024, 768}));
  EXPECT_EQ(pyramid.GetPhysicalBounds(), (qvxRect{-1000, -750, 1000, 750}));
  struct Case {
    qvxRect source;
    qvxRect destination;
    int level;
    qvxRect level_source;
  };
  // The scale is destination over source: 98 / 200 = 0.49 picks level 1 and halves the source, 240
  // / 1000 = 0.24 picks level 2 and quarters it. The last case starts 100 pixels left of the
  // image; clipping leaves {0, 0, 100, 100}, which is {0, 0, 50, 50} on level 1.
  for (const Case& c : {Case{{100, 100, 300, 300}, {0, 0, 200, 200}, 0, {100, 100, 300, 300}},
                        Case{{100, 100, 300, 300}, {0, 0, 98, 98}, 1, {50, 50, 150, 150}},
                        Case{{0, 0, 1000, 500}, {0, 0, 240, 120}, 2, {0, 0, 250, 125}},
                        Case{{-100, 0, 100, 100}, {0, 0, 100, 50}, 1, {0, 0, 50, 50}}}) {
    qvxRawBufferImage destination(256, 256);
    log.clear();
    pyramid.ScaleFromROIToROI(destination, c.source, c.destination, {});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, c.level);
    EXPECT_EQ(log[0].source, c.level_source);
  }
  log.clear();
  qvxRawBufferImage destination(16, 16);
  // The request begins at column 2000, beyond the width of 1024, so no level may be called.
  pyramid.ScaleFromROIToROI(destination, {2000, 0, 2100, 100}, {0, 0, 16, 16}, {});
  EXPECT_TRUE(log.empty());
}

TEST(PyramidImageTest, StoresTheRatioOfTheFirstTwoLevels) {
  // The expected values follow the mean of the width and height ratios: 4 and 2 give 3, while 2
  // and 3 give 2.5, stored as 2.
  for (auto [level1, ratio] :
       {std::pair{qvxSize{512, 384}, 2}, {qvxSize{256, 384}, 3}, {qvxSize{512, 256}, 2}}) {
    qvxPyramidImage pyramid(Levels({{1024, 768}, level1}, nullptr));
    EXPECT_EQ(pyramid.GetMetadata(qvxImageKey::kPyramidRatio, {}).ToInt(), ratio);
  }
  qvxPyramidImage single(Levels({{64, 64}}, nullptr));
  // With one level there is no ratio, and the key must be absent rather than hold a default.
  EXPECT_FALSE(single.GetMetadataMap().Contains(qvxImageKey::kPyramidRatio.GetText()));
}

TEST(PyramidImageTest, AnswersFormatAndMetadataAsItsLevelsDo) {
  auto levels = Levels({{64, 64}, {32, 32}, {16, 16}}, nullptr);
  // Must come before the levels are moved into the pyramid. Levels 0 and 2 keep 8 bits, yet the
  // pyramid has to report 12.
  dynamic_cast<SolidTile&>(*levels[1]).bits_ = 12;
  levels[0]->SetMetadata(qvxImageKey::kTitle, "level 0");
  levels[2]->SetMetadata(qvxImageKey::kBackgroundColor, 1234u);
  qvxPyramidImage pyramid(std::move(levels));
  EXPECT_EQ(pyramid.GetNoChannels(), 3);
  EXPECT_EQ(pyramid.GetBitsPerChannel(), 12);
  EXPECT_EQ(pyramid.GetDataSize(), 300u);
  // Only the last level holds this key and only the first holds the title, so the lookup has to
  // reach beyond level 0.
  EXPECT_EQ(pyramid.GetMetadata(qvxImageKey::kBackgroundColor, {}).ToInt(), 1234);
  EXPECT_EQ(pyramid.GetMetadata(qvxImageKey::kTitle, {}).ToString(), "level 0");
  // A value set on the pyramid itself takes precedence over that of a level.
  pyramid.SetMetadata(qvxImageKey::kTitle, "pyramid");
  EXPECT_EQ(pyramid.GetMetadata(qvxImageKey::kTitle, {}).ToString(), "pyramid");
}

TEST(PyramidImageTest, RefusesNoLevelsAndAnUninitialisedFirstLevel) {
  EXPECT_EQ(Failure([] { qvxPyramidImage pyramid({}); }).first, 8u);
  std::vector<std::unique_ptr<qvxImage>> uninitialised;
  uninitialised.push_back(std::make_unique<qvxRawBufferImage>());
  // The error raised by the level passes through unchanged, which is why the text names the raw
  // buffer class.
  EXPECT_EQ(Failure([&] { qvxPyramidImage pyramid(std::move(uninitialised)); }),
            (std::pair<uint32_t, std::string>{1029, "qvxRawBufferImage::GetPhysicalBounds"}));
  qvxPyramidImage pyramid(Levels({{8, 8}}, nullptr));
  qvxRawBufferImage fresh;
  // The pyramid is open here, so the refusal is due to the uninitialised destination. After Close
  // the destination is a valid one, so code 1029 comes from the pyramid.
  EXPECT_EQ(Failure([&] { pyramid.Resize(fresh, {}); }),
            (std::pair<uint32_t, std::string>{8, "qvxPyramidImage::Resize"}));
  pyramid.Close();
  qvxRawBufferImage destination(8, 8);
  EXPECT_EQ(Failure([&] { pyramid.Resize(destination, {}); }).first, 1029u);
}

}  // namespace
