/*
 * Checks an image assembled from rows of tiles, where a request is cut into one call per tile it
 * meets. Logging solid tiles expose those calls, which are compared with a plain walk over the
 * whole grid and counted pixel by pixel for gaps and overlaps. Raw buffer tiles cut from a noise
 * picture check the pixels themselves. The remaining tests cover a given image size, refused
 * grids, the options tiles get to see, metadata, and the background estimate.
 */
#include "image/composite/tiled_image.h"

#include <gtest/gtest.h>

#include <random>

#include "image/composite/solid_tile.h"
#include "image/composite/thumbnail_background.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"

namespace {

// A grid cut from a picture: raw buffer tiles of the given column widths and row heights.
qvxTileGrid CutPicture(const Picture& picture, const std::vector<int>& widths,
                       const std::vector<int>& heights) {
  qvxTileGrid grid;
  int top = 0;
  for (int h : heights) {
    // The reference is only used until the next row is added, as growing the grid may move its
    // rows.
    qvxTileRow& row = grid.emplace_back();
    int left = 0;
    for (int w : widths) {
      row.push_back(std::make_unique<qvxRawBufferImage>(ImageOf(Crop(picture, left, top, w, h))));
      left += w;
    }
    top += h;
  }
  return grid;
}

// Solid tiles numbered in row-major order, logging into `log`.
qvxTileGrid LoggedGrid(const std::vector<std::vector<qvxSize>>& sizes, TileLog& log) {
  // Ids run on across rows of unequal length, so a tile's id is its position in the walk. Tiles
  // keep a pointer to the log, which therefore has to outlive the grid.
  qvxTileGrid grid;
  int id = 0;
  for (const auto& row_sizes : sizes) {
    qvxTileRow& row = grid.emplace_back();
    for (qvxSize size : row_sizes) {
      row.push_back(Tile(size, static_cast<uint8_t>(id * 7), id, &log));
      ++id;
    }
  }
  return grid;
}

// The walk over every tile as the grid's rule states it, for comparison.
TileLog Walk(const std::vector<std::vector<qvxSize>>& sizes, qvxSize image_size, qvxRect source,
             qvxRect destination, const qvxRect& destination_bounds) {
  TileLog log;
  // The whole request is first clipped to the image and the destination, so a given image size
  // also cuts tiles that reach past it.
  if (!qvxClipScaling(source, qvxRectOfSize(image_size), destination, destination_bounds)) {
    return log;
  }
  const qvxSize first = sizes[0][0];
  int id = 0;
  int y = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    // A row starts below the previous one by the height of that row's first tile: heights of 48
    // and 30 put the third row at 78.
    if (i > 0) y += sizes[i - 1][0].height;
    int x = 0;
    for (qvxSize size : sizes[i]) {
      // Each clip has the size of tile [0][0], whatever the tile's own size. With 64 by 48 first,
      // the 70-high row is cut to 48, and the clip of the 40-wide tile at 64 reaches to 128, over
      // its neighbour at 104.
      const qvxRect clip{x, y, x + first.width, y + first.height};
      // Fresh copies for each tile, because qvxClipScaling changes the rectangles it is given.
      qvxRect s = source, d = destination;
      if (qvxClipScaling(s, clip, d, destination_bounds)) {
        // The source is moved into the tile's own coordinates, as the tiles expect it.
        log.push_back({id, {s.left - x, s.top - y, s.right - x, s.bottom - y}, d, {}});
      }
      x += size.width;
      ++id;
    }
  }
  return log;
}

// Reduces a log to id, source and destination, which tuples can compare in order; options are left
// out because the walk records none.
std::vector<std::tuple<int, qvxRect, qvxRect>> Calls(const TileLog& log) {
  std::vector<std::tuple<int, qvxRect, qvxRect>> calls;
  for (const TileCall& call : log) calls.emplace_back(call.id, call.source, call.destination);
  return calls;
}

TEST(TiledImageTest, GoesStraightToTheTilesTheWalkWouldDraw) {
  // Rows of different lengths, a narrow last column, a short middle tile and a row taller than
  // the first: every clip the walk makes, in its order.
  const std::vector<std::vector<qvxSize>> sizes = {
      {{64, 48}, {64, 48}, {64, 48}, {23, 48}},
      {{64, 30}, {40, 30}, {64, 30}},
      {{64, 70}, {64, 70}, {64, 70}, {64, 70}, {10, 70}},
  };
  std::mt19937 random(7);
  // The empty size lets the image work out its own extent; the second size cuts through the grid.
  for (qvxSize given : {qvxSize{}, qvxSize{200, 140}}) {
    TileLog log;
    qvxTiledImage tiled;
    tiled.SetTiles(LoggedGrid(sizes, log), given);
    qvxRawBufferImage destination(97, 83);
    for (int n = 0; n < 200; ++n) {
      std::uniform_int_distribution<int> any(-40, 300);
      const int l = any(random), t = any(random);
      // The remainder keeps the sign of a negative draw: -40 % 150 is -40, giving a width of -39.
      // Empty and inverted rectangles thus occur too, as do targets that leave the 97 by 83
      // destination, and the walk must agree on all of them.
      const qvxRect source{l, t, l + 1 + any(random) % 150, t + 1 + any(random) % 150};
      const qvxRect target{any(random) % 20, any(random) % 20, 20 + any(random) % 90,
                           20 + any(random) % 80};
      log.clear();
      tiled.ScaleFromROIToROI(destination, source, target, {});
      EXPECT_EQ(Calls(log),
                Calls(Walk(sizes, tiled.GetPixelSize(), source, target, destination.GetBounds())));
    }
  }
}

TEST(TiledImageTest, TilesMeetWithoutGapOrOverlapAtOddScales) {
  TileLog log;
  qvxTiledImage tiled;
  tiled.SetTiles(LoggedGrid({{{37, 29}, {37, 29}, {37, 29}, {37, 29}},
                             {{37, 29}, {37, 29}, {37, 29}, {37, 29}},
                             {{37, 29}, {37, 29}, {37, 29}, {37, 29}}},
                            log),
                 {});
  struct Case {
    qvxRect source;
    qvxSize output;
  };
  // The scales shrink, enlarge, or start outside the image. The third case reads columns 36 to 75
  // at one third of full scale and takes a single column from each outer tile, so a tile's share
  // may be less than one destination pixel.
  for (const Case& c : {Case{{0, 0, 148, 87}, {53, 41}}, Case{{5, 3, 140, 80}, {211, 97}},
                        Case{{36, 28, 75, 59}, {13, 7}}, Case{{-20, -9, 100, 60}, {77, 61}}}) {
    // Leaves a margin of 3 columns and 2 rows on each side of the target, where no tile may draw.
    qvxRawBufferImage destination({c.output.width + 6, c.output.height + 4}, kDefaultPixelFormat);
    log.clear();
    tiled.ScaleFromROIToROI(destination, c.source, {3, 2, 3 + c.output.width, 2 + c.output.height},
                            {});
    // Every destination pixel the clipped request covers is claimed by exactly one tile.
    qvxRect source = c.source;
    qvxRect target{3, 2, 3 + c.output.width, 2 + c.output.height};
    ASSERT_TRUE(qvxClipScaling(source, tiled.GetBounds(), target, destination.GetBounds()));
    // One counter per destination pixel: 0 shows a gap and 2 an overlap.
    std::vector<int> claims(static_cast<size_t>(destination.GetPixelWidth()) *
                            destination.GetPixelHeight());
    for (const TileCall& call : log) {
      for (int y = call.destination.top; y < call.destination.bottom; ++y) {
        for (int x = call.destination.left; x < call.destination.right; ++x) {
          ++claims[static_cast<size_t>(y) * destination.GetPixelWidth() + x];
        }
      }
    }
    for (int y = 0; y < destination.GetPixelHeight(); ++y) {
      for (int x = 0; x < destination.GetPixelWidth(); ++x) {
        EXPECT_EQ(claims[static_cast<size_t>(y) * destination.GetPixelWidth() + x],
                  target.Contains({x, y}) ? 1 : 0)
            << x << "," << y;
      }
    }
  }
}

TEST(TiledImageTest, AWindowEqualsTheSameCropOfTheWhole) {
  const Picture picture = NoisePicture(300, 220);
  qvxTiledImage tiled;
  // Tiles are clipped at tile [0][0]'s size, so only the last row and column may differ.
  tiled.SetTiles(CutPicture(picture, {64, 64, 64, 64, 44}, {50, 50, 50, 50, 20}), {});
  EXPECT_EQ(tiled.GetPixelSize(), (qvxSize{300, 220}));
  // The windows are drawn 1:1, so the pixels must match exactly. The second crosses several tile
  // borders, the third reaches into the narrow last column and short last row, and the last takes
  // one pixel from each of the four tiles meeting at (64, 50).
  for (const qvxRect window : {qvxRect{0, 0, 300, 220}, qvxRect{60, 45, 190, 171},
                               qvxRect{255, 199, 300, 220}, qvxRect{63, 49, 65, 51}}) {
    qvxRawBufferImage part(
        {static_cast<int32_t>(window.Width()), static_cast<int32_t>(window.Height())},
        kDefaultPixelFormat);
    tiled.ScaleFromROIToROI(part, window, part.GetBounds(), {});
    EXPECT_EQ(MaxDifference(PictureOf(part),
                            Crop(picture, window.left, window.top, static_cast<int>(window.Width()),
                                 static_cast<int>(window.Height()))),
              0);
  }
  qvxRawBufferImage whole({300, 220}, kDefaultPixelFormat);
  // ConvertTo has to give the same picture as the request for the full bounds.
  tiled.ConvertTo(whole, {});
  EXPECT_EQ(MaxDifference(PictureOf(whole), picture), 0);
}

TEST(TiledImageTest, AGivenSizeClipsPaddedEdgeTiles) {
  TileLog log;
  qvxTiledImage tiled;
  tiled.SetTiles(LoggedGrid({{{256, 256}, {256, 256}}, {{256, 256}, {256, 256}}}, log), {300, 300});
  EXPECT_EQ(tiled.GetPixelSize(), (qvxSize{300, 300}));
  qvxRawBufferImage destination(300, 300);
  tiled.ScaleFromROIToROI(destination, tiled.GetBounds(), destination.GetBounds(), {});
  ASSERT_EQ(log.size(), 4u);
  // The tiles cover 512 pixels a side, but the given size ends at 300, which leaves 300 - 256 = 44
  // in the second column and row.
  EXPECT_EQ(log[1].source, (qvxRect{0, 0, 44, 256}));
  EXPECT_EQ(log[2].source, (qvxRect{0, 0, 256, 44}));
  EXPECT_EQ(log[3].source, (qvxRect{0, 0, 44, 44}));
}

TEST(TiledImageTest, EmptyGridsAreRefused) {
  TileLog log;
  qvxTileGrid one_empty_row = LoggedGrid({{{8, 8}}}, log);
  // A valid first row does not make up for an empty second one.
  one_empty_row.emplace_back();
  qvxTileGrid null_tile;
  null_tile.emplace_back().push_back(nullptr);
  // Pointers, because grids that own their tiles can be moved but not copied into the list.
  for (qvxTileGrid* grid : {&one_empty_row, &null_tile}) {
    qvxTiledImage tiled;
    EXPECT_EQ(Failure([&] { tiled.SetTiles(std::move(*grid), {}); }).first, 8u);
    EXPECT_FALSE(tiled.IsInitialised());
  }
  qvxTiledImage tiled;
  EXPECT_EQ(Failure([&] { tiled.SetTiles({}, {}); }).first, 8u);
}

TEST(TiledImageTest, TilesSeeNoLookUpTablesOnlyWhenLutminIsGiven) {
  struct Case {
    std::vector<const char*> keys;
    std::vector<const char*> seen;
  };
  // Keys match whatever their case. With lutmin present, it is withheld together with lutmax and
  // lutgamma while zindex passes; without it, the other two reach the tile. The seen keys are
  // listed in the sorted order in which options iterate.
  for (const Case& c : {Case{{"LUTMIN", "lutmax", "lutgamma", "zindex"}, {"zindex"}},
                        Case{{"lutmax", "lutgamma"}, {"lutgamma", "lutmax"}}}) {
    TileLog log;
    qvxTiledImage tiled;
    tiled.SetTiles(LoggedGrid({{{8, 8}}}, log), {});
    qvxOptions options;
    for (const char* key : c.keys) options[key] = 1;
    qvxRawBufferImage destination(8, 8);
    tiled.ScaleFromROIToROI(destination, tiled.GetBounds(), destination.GetBounds(), options);
    ASSERT_EQ(log.size(), 1u);
    std::vector<std::string> seen;
    for (const auto& [key, value] : log[0].options) seen.push_back(key);
    EXPECT_EQ(seen, std::vector<std::string>(c.seen.begin(), c.seen.end()));
  }
}

TEST(TiledImageTest, WavelengthMetadataAndDataSizeReachTheTiles) {
  TileLog log;
  qvxTiledImage tiled;
  qvxTileGrid grid = LoggedGrid({{{8, 8}, {8, 8}}, {{8, 8}}}, log);
  grid[0][0]->SetMetadata(qvxImageKey::kTitle, "first");
  // Taken before the move: the tile object stays where it is when its owner changes, so the
  // pointer can still be used to watch it.
  qvxImage* last = grid[1][0].get();
  tiled.SetTiles(std::move(grid), {});
  tiled.SetWavelength(520);
  EXPECT_EQ(last->GetWavelength(), 520);
  EXPECT_EQ(tiled.GetMetadata(qvxImageKey::kTitle, {}).ToString(), "first");
  // Three tiles at 100 each, counted over rows of different length.
  EXPECT_EQ(tiled.GetDataSize(), 300u);
  tiled.Close();
  EXPECT_EQ(Failure([&] { tiled.GetNoChannels(); }).first, 1029u);
}

TEST(TiledImageTest, BackgroundIsEstimatedOnAThumbnailOf128) {
  // The longer side becomes 128 even for a smaller image, and the shorter side never falls below
  // 1: 10000 by 1 would otherwise give 0.0128.
  for (auto [size, thumbnail] : {std::pair{qvxSize{1000, 500}, qvxSize{128, 64}},
                                 std::pair{qvxSize{500, 1000}, qvxSize{64, 128}},
                                 std::pair{qvxSize{50, 50}, qvxSize{128, 128}},
                                 std::pair{qvxSize{10000, 1}, qvxSize{128, 1}}}) {
    EXPECT_EQ(qvxThumbnailSize(size), thumbnail);
  }
  qvxTiledImage tiled;
  qvxTileGrid grid;
  grid.emplace_back().push_back(Tile({300, 200}, 230));
  tiled.SetTiles(std::move(grid), {});
  // For 300 by 200 the height is 200 * 128 / 300 = 85.3, cut to 85. The expected colour is
  // computed from a plain grey picture of that size, so the test holds no fixed background value
  // of its own.
  qvxRawBufferImage thumbnail({128, 85}, kDefaultPixelFormat);
  thumbnail.Cls(qvxColor(230, 230, 230, 8));
  EXPECT_EQ(tiled.GetMetadata(qvxImageKey::kBackgroundColor, {}).ToDword(),
            thumbnail.CalculateBackground({}).GetPackedRGB8());
}

}  // namespace
