/*
 * Checks the row spans of a mask, the scene image that uses such a mask to decide whether a
 * rectangle is painted whole, and the choice of a background colour from three histograms. A mask
 * keeps for each row a sorted list of column spans with an exclusive right end; adding rectangles
 * merges into those lists, and the scene then looks up the rows that a source rectangle reaches.
 */
#include "formats/czi/span_mask.h"

#include <gtest/gtest.h>

#include "formats/czi/czi_scene_image.h"
#include "foundation/error_matchers.h"
#include "image/raw_buffer_image.h"

namespace {

TEST(SpanMask, MergesSpansThatTouchOrOverlap) {
  // Spans ending and starting at 10 become one, while a start at 11 leaves column 10 uncovered and
  // keeps two. In the third case 4 to 13 bridges three spans into 0 to 15; the fourth shows that
  // rows stay sorted whatever the order of adding.
  const struct {
    std::vector<qvxRect> rectangles;
    qvxSpanRow row0;
  } cases[] = {
      {{{0, 0, 10, 1}, {10, 0, 20, 1}}, {{0, 20}}},
      {{{0, 0, 10, 1}, {11, 0, 20, 1}}, {{0, 10}, {11, 20}}},
      {{{0, 0, 5, 1}, {8, 0, 9, 1}, {12, 0, 15, 1}, {4, 0, 13, 1}}, {{0, 15}}},
      {{{12, 0, 15, 1}, {0, 0, 5, 1}, {6, 0, 7, 1}}, {{0, 5}, {6, 7}, {12, 15}}},
      {{{20, 0, 30, 1}, {5, 0, 22, 1}}, {{5, 30}}},
  };
  for (const auto& c : cases) {
    qvxSpanMask mask({0, 0, 40, 2});
    for (const qvxRect& r : c.rectangles) mask.AddRectangle(r);
    EXPECT_EQ(mask.Row(0), c.row0);
    EXPECT_TRUE(mask.Row(1).empty());
  }
}

TEST(SpanMask, KeepsColumnsRelativeToItsOrigin) {
  qvxSpanMask mask({-100, 50, 0, 60});
  mask.AddRectangle({-90, 52, -80, 54});
  EXPECT_EQ(mask.GetRowCount(), 10);
  // Row 2 is y = 52 less the top of 50, and column 10 is x = -90 less the left of -100. The bottom
  // of 54 is exclusive, so row 4 stays empty.
  EXPECT_EQ(mask.Row(2), (qvxSpanRow{{10, 20}}));
  EXPECT_EQ(mask.Row(3), (qvxSpanRow{{10, 20}}));
  EXPECT_TRUE(mask.Row(4).empty());
  EXPECT_QVX_ERROR(mask.AddRectangle({5, 55, 5, 58}), qvxErrorCode::kInvalidParameter,
                   "New mask rectangle has invalid bounds");
}

TEST(SpanMask, IntersectsRows) {
  EXPECT_EQ(qvxSpanMask::IntersectRows({{0, 10}, {20, 30}}, {{5, 25}}),
            (qvxSpanRow{{5, 10}, {20, 25}}));
  // Spans that merely touch give a span of no width, so users of the result must cope with one.
  EXPECT_EQ(qvxSpanMask::IntersectRows({{0, 10}}, {{10, 12}}), (qvxSpanRow{{10, 10}}));
  EXPECT_TRUE(qvxSpanMask::IntersectRows({}, {{0, 5}}).empty());
}

// A scene whose mask is whole but for a hole in rows 120 to 139: rectangles that reach those rows
// (or their neighbours, at the step of a reduction) are not painted whole, however many whole rows
// come before them.
TEST(CziSceneImage, PaintsWholeOnlyWhereEveryRowIsCovered) {
  qvxSpanMask mask({0, 0, 64, 200});
  for (const qvxRect& r : {qvxRect{0, 0, 64, 120}, qvxRect{0, 120, 20, 140},
                           qvxRect{30, 120, 64, 140}, qvxRect{0, 140, 64, 200}}) {
    mask.AddRectangle(r);
  }
  std::vector<std::unique_ptr<qvxImage>> channels;
  channels.push_back(std::make_unique<qvxRawBufferImage>(qvxSize{64, 200}, kRgb24PixelFormat));
  // The mask moves into the scene, so it has to be complete by now.
  const qvxCziSceneImage scene(std::move(mask), std::move(channels));
  // The hole spans columns 20 to 29. Columns from 32 on miss it and are whole at full height,
  // while those from 25 on are not. Halving rows 10 to 118 stays clear of row 120; a reduction of
  // about eight must still notice the hole.
  const struct {
    qvxRect source;
    qvxSize size;
    bool whole;
  } cases[] = {
      {{2, 5, 60, 110}, {58, 105}, true},   {{2, 5, 60, 195}, {58, 190}, false},
      {{2, 100, 60, 130}, {58, 30}, false}, {{2, 10, 60, 118}, {29, 54}, true},
      {{2, 10, 60, 122}, {29, 56}, false},  {{32, 5, 60, 195}, {28, 190}, true},
      {{25, 5, 60, 195}, {35, 190}, false}, {{2, 5, 60, 195}, {7, 24}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scene.PaintsWhole(c.source, c.size), c.whole)
        << c.source.left << "," << c.source.top << " to " << c.source.right << ","
        << c.source.bottom << " at " << c.size.width << " x " << c.size.height;
  }
}

TEST(CziBackground, TakesAgreeingPeaksAndSearchesAroundTheDominantOne) {
  // Each channel gets one peak; green may get a second, weaker one of 50. Red's count against the
  // 100 of the others decides whether it dominates.
  const auto histograms = [](int r, int g, int b, uint32_t rc, int g2 = -1) {
    qvxCziSceneImage::Histograms h{};
    h[0][static_cast<size_t>(r)] = rc;
    h[1][static_cast<size_t>(g)] = 100;
    h[2][static_cast<size_t>(b)] = 100;
    if (g2 >= 0) h[1][static_cast<size_t>(g2)] = 50;
    return h;
  };
  qvxColor agree = qvxHistogramPeakColour(histograms(240, 236, 250, 100));
  EXPECT_EQ(agree.GetPackedRGB8(), qvxColor(240, 236, 250, 8).GetPackedRGB8());
  // Green's peak lies far from red's, which dominates: green is searched again in 215..254.
  qvxColor searched = qvxHistogramPeakColour(histograms(240, 120, 238, 500, 230));
  EXPECT_EQ(searched.GetPackedRGB8(), qvxColor(240, 230, 238, 8).GetPackedRGB8());
  // Bin 255 takes no part.
  qvxColor white = qvxHistogramPeakColour(histograms(255, 255, 255, 100));
  EXPECT_EQ(white.GetPackedRGB8(), qvxColor(254, 254, 254, 8).GetPackedRGB8());
}

}  // namespace
