/*
 * Checks two composites: one that places tiles by explicit rectangles, later ones on top, and one
 * that shows a window of another image. Tiles paint a single grey, so a pixel's value tells which
 * tile drew it last, and a TileLog records the rectangles passed down. A randomised test compares
 * the composite with a plain repaint of the tiles in grid order. The rest cover null tiles,
 * closing, and the errors for empty input.
 */
#include "image/composite/offset_tile_image.h"

#include <gtest/gtest.h>

#include <random>

#include "image/composite/image_region.h"
#include "image/composite/solid_tile.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"

namespace {

// The tile's pixel size is taken from its bounds, so tile and grid pixels correspond one to one.
// The grey doubles as the tile's id in the log.
std::unique_ptr<qvxTile> Placed(qvxRect bounds, uint8_t grey, TileLog* log = nullptr) {
  return std::make_unique<qvxTile>(
      bounds, Tile({static_cast<int32_t>(bounds.Width()), static_cast<int32_t>(bounds.Height())},
                   grey, grey, log));
}

TEST(OffsetTileImageTest, PlacesTilesByTheirBoundsLaterOnTop) {
  qvxOffsetTileGrid grid(1);
  grid[0].push_back(Placed({0, 0, 100, 100}, 10));
  grid[0].push_back(Placed({95, 2, 195, 102}, 20));
  grid[0].push_back(Placed({190, -1, 290, 99}, 30));
  qvxOffsetTileImage image;
  image.LayoutTiles(std::move(grid), {});
  // The bounding box of the three tiles runs from (0, -1) to (290, 102), hence the negative origin
  // and the height of 103.
  EXPECT_EQ(image.GetOrigin(), (qvxPoint{0, -1}));
  EXPECT_EQ(image.GetPixelSize(), (qvxSize{290, 103}));
  qvxRawBufferImage destination(290, 103);
  image.ScaleFromROIToROI(destination, image.GetBounds(), destination.GetBounds(), {});
  // Image row y is grid row y - 1. So (50, 0) lies above the first tile and (250, 101) below the
  // third, which ends at grid row 99; both stay 0. Columns 97 and 192 lie in overlaps, where the
  // later tile must win.
  for (auto [x, y, grey] : {std::tuple{50, 50, 10u},
                            {97, 50, 20u},
                            {192, 50, 30u},
                            {150, 102, 20u},
                            {50, 0, 0u},
                            {250, 101, 0u}}) {
    EXPECT_EQ(PixelAt(destination, x, y)[0], grey) << x << "," << y;
  }
}

// Jittered camera fields with gaps and overlaps: the search through the extents draws exactly
// what drawing every tile in row-major order draws.
TEST(OffsetTileImageTest, TheSearchDrawsWhatDrawingEveryTileDraws) {
  // The fixed seed repeats the same layout and requests on every run with the same standard
  // library.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> jitter(-12, 12);
  std::vector<std::tuple<qvxRect, uint8_t>> tiles;
  qvxOffsetTileGrid grid(12);
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 15; ++j) {
      // Leaves 11 of the 180 places null (5, 22, 39 and so on), so the search must cope with holes
      // inside rows.
      if ((i * 15 + j) % 17 == 5) {
        grid[i].push_back(nullptr);
        continue;
      }
      // The pitch is 60 by 50 and the nominal size 64 by 54, each edge term shifted by up to 12,
      // so neighbours may overlap or leave a gap.
      const int l = j * 60 + jitter(random), t = i * 50 + jitter(random);
      const qvxRect bounds{l, t, l + 64 + jitter(random), t + 54 + jitter(random)};
      // Values run from 1 to 180: distinct for each tile and never 0, the value of an undrawn
      // pixel.
      const auto grey = static_cast<uint8_t>(1 + (i * 15 + j) % 250);
      tiles.emplace_back(bounds, grey);
      grid[i].push_back(Placed(bounds, grey));
    }
  }
  qvxOffsetTileImage image;
  image.LayoutTiles(std::move(grid), {});
  const qvxPoint origin = image.GetOrigin();
  for (int n = 0; n < 40; ++n) {
    std::uniform_int_distribution<int> at(-30, 900), side(1, 200);
    const int l = at(random), t = at(random);
    const qvxRect source{l, t, l + side(random), t + side(random)};
    qvxRawBufferImage ours(
        {static_cast<int32_t>(source.Width()), static_cast<int32_t>(source.Height())},
        kDefaultPixelFormat);
    // Taken before anything is drawn, so both pictures start from the same pixels.
    qvxRawBufferImage expected = ours;
    image.ScaleFromROIToROI(ours, source, ours.GetBounds(), {});
    qvxRect clipped = qvxIntersect(source, image.GetBounds());
    for (const auto& [bounds, grey] : tiles) {
      // The recorded bounds are in grid coordinates, while requests count from the image's origin,
      // which jitter can make negative.
      qvxRect at_image{bounds.left - origin.x, bounds.top - origin.y, bounds.right - origin.x,
                       bounds.bottom - origin.y};
      const qvxRect meet = qvxIntersect(at_image, clipped);
      if (meet.IsEmpty()) continue;
      // The scale is 1:1, so subtracting the request's corner gives the destination: a left edge
      // at 130 in a request from 100 lands at 30.
      expected.Cls(qvxColor(grey, grey, grey, 8),
                   {meet.left - source.left, meet.top - source.top, meet.right - source.left,
                    meet.bottom - source.top});
    }
    ASSERT_EQ(PictureOf(ours), PictureOf(expected)) << n;
  }
}

TEST(OffsetTileImageTest, MissingTilesArePassedByAndTheFirstPresentAnswers) {
  qvxOffsetTileGrid grid(2);
  grid[0].push_back(nullptr);
  grid[0].push_back(nullptr);
  auto reference = Placed({0, 0, 10, 10}, 5);
  reference->GetImage().SetMetadata(qvxImageKey::kTitle, "reference");
  grid[0].push_back(std::move(reference));
  grid[1].push_back(Placed({0, 10, 10, 20}, 6));
  qvxOffsetTileImage image;
  image.LayoutTiles(std::move(grid), {});
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kTitle, {}).ToString(), "reference");
  // Two present tiles report 100 each; the null ones add nothing.
  EXPECT_EQ(image.GetDataSize(), 200u);
  image.SetWavelength(480);
  image.Close();
  EXPECT_EQ(Failure([&] { image.GetPixelFormat(); }).first, 1029u);

  qvxOffsetTileGrid nothing(2);
  nothing[0].push_back(nullptr);
  qvxOffsetTileImage empty;
  // One row holds only a null and the other is empty, so no tile is present. The failed call must
  // leave the image uninitialised.
  EXPECT_EQ(Failure([&] { empty.LayoutTiles(std::move(nothing), {}); }),
            (std::pair<uint32_t, std::string>{1037, "Image contains no tiles"}));
  EXPECT_FALSE(empty.IsInitialised());
}

TEST(ImageRegionTest, AddsItsOffsetAfterClippingToItsSize) {
  TileLog log;
  SolidTile source({2048, 2048}, qvxColor(), 0, &log);
  qvxImageRegion region(source, {512, 768}, {256, 256});
  EXPECT_EQ(region.GetClassName(), "SolidTile");
  qvxRawBufferImage destination(256, 256);
  region.ScaleFromROIToROI(destination, {0, 0, 256, 256}, {0, 0, 256, 256}, {});
  region.ScaleFromROIToROI(destination, {200, 200, 300, 300}, {0, 0, 100, 100}, {});
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].source, (qvxRect{512, 768, 768, 1024}));
  // Clipping to the 256 by 256 region comes first and leaves 56 pixels a side; the offset then
  // gives 512 + 200 = 712. In the reverse order the source, being 2048 wide, would have supplied
  // pixels from outside the region.
  EXPECT_EQ(log[1].source, (qvxRect{712, 968, 768, 1024}));
  EXPECT_EQ(log[1].destination, (qvxRect{0, 0, 56, 56}));
  region.Close();
  // The region only refers to its source: closing the one must leave the other usable.
  EXPECT_TRUE(source.IsInitialised());
  EXPECT_EQ(Failure([&] { region.GetNoChannels(); }).first, 1029u);
  EXPECT_EQ(Failure([&] { qvxImageRegion empty(source, {}, {0, 5}); }).first, 8u);
}

}  // namespace
