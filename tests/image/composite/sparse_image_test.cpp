/*
 * Checks a view that arranges separate images by their physical bounds on one common pixel grid.
 * Images are solid tiles with a physical rectangle, and their log shows which were asked and for
 * what part, while pixel values show stacking and background. The tests follow a request from view
 * pixels through physical units to each image's own pixels. Others cover the translation of focal
 * plane and channel options, the bounds on the search cells, and refused input.
 */
#include "image/composite/sparse_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>

#include "image/composite/solid_tile.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"

namespace {

// Pixel size and physical bounds are independent, so a caller sets an image's resolution through
// their ratio. The background is stored as metadata, which gives the view one value per image to
// take its median from.
std::unique_ptr<SolidTile> Placed(qvxSize size, qvxRect bounds, uint8_t grey, int id,
                                  TileLog* log = nullptr) {
  auto tile = Tile(size, grey, id, log);
  tile->SetPhysicalBounds(bounds);
  tile->SetMetadata(qvxImageKey::kBackgroundColor, qvxColor(grey, grey, grey, 8).GetPackedRGB8());
  return tile;
}

TEST(SparseImageTest, TheViewHasTheResolutionOfItsFinestImage) {
  TileLog log;
  std::vector<std::unique_ptr<qvxImage>> images;
  images.push_back(Placed({400, 400}, {0, 0, 100000, 100000}, 10, 0, &log));
  images.push_back(Placed({400, 400}, {100000, 0, 200000, 100000}, 20, 1, &log));
  images.push_back(Placed({200, 200}, {0, 100000, 100000, 200000}, 40, 2, &log));
  qvxSparseImage view(std::move(images));
  // The first two images have 100000 / 400 = 250 units per pixel and the third 500. The finest
  // decides: 200000 / 250 = 800 pixels a side.
  EXPECT_EQ(view.GetPixelSize(), (qvxSize{800, 800}));
  EXPECT_EQ(view.GetPhysicalBounds(), (qvxRect{0, 0, 200000, 200000}));
  qvxRawBufferImage destination(100, 100);
  // View pixels {0, 400, 400, 800} are the physical square {0, 100000, 100000, 200000}, exactly
  // the third image. The others only touch its edge and must not be called. The 400 view pixels
  // become 200 of the image's own.
  view.ScaleFromROIToROI(destination, {0, 400, 400, 800}, destination.GetBounds(), {});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].id, 2);
  EXPECT_EQ(log[0].source, (qvxRect{0, 0, 200, 200}));
  // Median of 10, 20 and 40.
  EXPECT_EQ(view.GetMetadata(qvxImageKey::kBackgroundColor, {}).ToDword(),
            qvxColor(20, 20, 20, 8).GetPackedRGB8());
}

TEST(SparseImageTest, AGapShowsTheBackgroundAndLaterImagesLieOnTop) {
  std::vector<std::unique_ptr<qvxImage>> images;
  images.push_back(Placed({10, 10}, {0, 0, 10000, 10000}, 100, 0));
  images.push_back(Placed({10, 10}, {5000, 0, 15000, 10000}, 200, 1));
  images.push_back(Placed({10, 10}, {30000, 0, 40000, 10000}, 50, 2));
  qvxSparseImage view(std::move(images));
  qvxRawBufferImage destination(40, 10);
  // All images have 1000 units per pixel, so the view is 40 by 10 and drawn 1:1. Column 7 lies in
  // both of the first two images, and column 20 in the gap between 15000 and 30000.
  view.ScaleFromROIToROI(destination, view.GetBounds(), destination.GetBounds(), {});
  const uint32_t background = PixelAt(destination, 20, 5)[0];
  EXPECT_EQ(background, 100u);  // the median of 100, 200 and 50
  EXPECT_EQ(PixelAt(destination, 2, 5)[0], 100u);
  EXPECT_EQ(PixelAt(destination, 7, 5)[0], 200u);
  EXPECT_EQ(PixelAt(destination, 35, 5)[0], 50u);
}

// Windows of odd sides laid side by side at two thirds of full scale, over an image of the view's
// resolution and one of half of it: in each image the windows ask for rectangles that meet, and
// in each window the images paint rectangles that meet and fill it.
TEST(SparseImageTest, ScaledNeighboursMeetWithoutGapOrOverlap) {
  TileLog log;
  std::vector<std::unique_ptr<qvxImage>> images;
  images.push_back(Placed({400, 400}, {0, 0, 100000, 100000}, 10, 0, &log));
  images.push_back(Placed({200, 200}, {100000, 0, 200000, 100000}, 20, 1, &log));
  qvxSparseImage view(std::move(images));
  ASSERT_EQ(view.GetPixelSize(), (qvxSize{800, 400}));
  // 86 / 129 is two thirds. Six windows fit in 800 pixels, and the fourth, 387 to 516, spans the
  // border between the images at 400.
  constexpr int kSource = 129;
  constexpr int kOut = 86;
  // For each image, the source rectangle it was last asked for; empty until a window first reaches
  // it.
  std::vector<std::optional<qvxRect>> last(2);
  for (int k = 0; (k + 1) * kSource <= 800; ++k) {
    SCOPED_TRACE(k);
    log.clear();
    qvxRawBufferImage destination(kOut, kOut);
    view.ScaleFromROIToROI(destination, {k * kSource, 7, (k + 1) * kSource, 7 + kSource},
                           destination.GetBounds(), {});
    // The checks below compare horizontal neighbours, so the calls are put in left-to-right order,
    // whatever order the view drew them in.
    std::sort(log.begin(), log.end(), [](const TileCall& a, const TileCall& b) {
      return a.destination.left < b.destination.left;
    });
    // Has to be an assertion that stops the test, since front() and back() need a non-empty log.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().destination.left, 0);
    EXPECT_EQ(log.back().destination.right, kOut);
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].destination.top, 0);
      EXPECT_EQ(log[i].destination.bottom, kOut);
      if (i > 0) {
        EXPECT_EQ(log[i - 1].destination.right, log[i].destination.left);
      }
      std::optional<qvxRect>& previous = last[static_cast<size_t>(log[i].id)];
      if (previous) {
        // The window edge at 645 falls on pixel (645 - 400) / 2 = 122.5 of the coarser image. Both
        // windows sharing that edge must round it the same way, or a column would be lost or drawn
        // twice.
        EXPECT_EQ(previous->right, log[i].source.left);
      }
      previous = log[i].source;
    }
  }
}

TEST(SparseImageTest, TranslatesFocalPlanesAndNumberedChannels) {
  std::vector<std::unique_ptr<qvxImage>> images;
  auto a = Placed({10, 10}, {0, 0, 1000, 1000}, 0, 0);
  a->AddPlane(-1000);
  a->AddPlane(0);
  a->SetMetadata(qvxImageKey::kNoSubImages, 1);
  a->SetMetadata(qvxImageKey::kFilterSetName, "DAPI");
  auto b = Placed({10, 10}, {1000, 0, 2000, 1000}, 0, 1);
  b->AddPlane(0);
  b->AddPlane(500);
  b->SetMetadata(qvxImageKey::kNoSubImages, 1);
  b->SetMetadata(qvxImageKey::kFilterSetName, "FITC");
  images.push_back(std::move(a));
  images.push_back(std::move(b));
  qvxSparseImage view(std::move(images));
  // The planes of both images are merged in ascending order, and the shared plane 0 appears once.
  EXPECT_EQ(view.GetPlanes(), (std::vector<int32_t>{-1000, 0, 500}));
  EXPECT_EQ(view.GetSubImageNames(), (std::vector<std::string>{"DAPI", "FITC"}));
  struct Case {
    std::vector<std::pair<const char*, qvxVariant>> given;
    std::vector<std::pair<std::string, int>> expected;
  };
  // Plane indexes become positions: index 2 is 500, and index 7, past the three planes, gives 0.
  // An explicit physicalz wins over zindex. Channel numbers become names, so subimage1 turns into
  // subimage(FITC), while the out-of-range subimage5 and the unnumbered subimagex stay as they
  // are.
  for (const Case& c : {
           Case{{{"zindex", 2}}, {{"physicalz", 500}}},
           Case{{{"ZIndex", 7}}, {{"physicalz", 0}}},
           Case{{{"zindex", 1}, {"physicalz", -2000}}, {{"physicalz", -2000}}},
           Case{{{"subimage1", 3}, {"subimagewavelength0", 4}, {"subimage5", 5}},
                {{"subimage(FITC)", 3}, {"subimage5", 5}, {"subimagewavelength(DAPI)", 4}}},
           Case{{{"subimage(DAPI)", 6}, {"subimagex", 7}},
                {{"subimage(DAPI)", 6}, {"subimagex", 7}}},
       }) {
    qvxOptions options;
    for (const auto& [key, value] : c.given) options[key] = value;
    std::vector<std::pair<std::string, int>> seen;
    // Results are compared in iteration order, so the expected lists are sorted by key; "(" sorts
    // before the digits.
    for (const auto& [key, value] : view.TranslateOptions(options)) {
      seen.emplace_back(key, value.ToInt());
    }
    EXPECT_EQ(seen, c.expected);
  }
  // A copy, so that setting the attribute leaves the shared key untouched.
  qvxPropertyKey second = qvxImageKey::kFilterSetName;
  second.SetAttribute("SubImage", 1);
  EXPECT_EQ(view.GetMetadata(second, {}).ToString(), "FITC");
  // A channel number outside the range, such as 5 or -1, gives an empty value, not an error.
  second.SetAttribute("SubImage", 5);
  EXPECT_TRUE(view.GetMetadata(second, {}).IsEmpty());
  qvxPropertyKey title = qvxImageKey::kTitle;
  title.SetAttribute("SubImage", -1);
  EXPECT_TRUE(view.GetMetadata(title, {}).IsEmpty());
  // Each image reports one channel; the view answers with the total over its distinct names.
  EXPECT_EQ(view.GetMetadata(qvxImageKey::kNoSubImages, {}).ToInt(), 2);
  EXPECT_TRUE(view.GetMetadata(qvxImageKey::kLens, {}).IsEmpty());
}

TEST(SparseImageTest, RefusesEmptyViewsAndImagesWithoutPhysicalSize) {
  EXPECT_EQ(Failure([] { qvxSparseImage view(std::vector<std::unique_ptr<qvxImage>>{}); }).first,
            8u);
  std::vector<std::unique_ptr<qvxImage>> images;
  images.push_back(Placed({10, 10}, {0, 0, 1000, 1000}, 0, 0));
  // The width is zero, so no resolution can be derived. One such image is enough to refuse the
  // whole view.
  images.push_back(Placed({10, 10}, {0, 0, 0, 1000}, 0, 1));
  EXPECT_EQ(Failure([&] { qvxSparseImage view(std::move(images)); }),
            (std::pair<uint32_t, std::string>{
                8, "all images in a case view must contain physical size data"}));
}

// Tiny images far apart, and images of every size: the cells stay few and every image that meets
// a request is drawn once, in the order of the cells.
TEST(SparseImageTest, TheCellsStayBoundedAndFindEveryImageOnce) {
  {
    std::vector<std::unique_ptr<qvxImage>> images;
    images.push_back(Placed({1, 1}, {-1000000000, -1000000000, -999999999, -999999999}, 1, 0));
    // The extent is 2000000000 units a side, which still fits a 32-bit signed integer. Cells as
    // small as these images would run to about 4 * 10^18, so the cell count needs a cap that does
    // not depend on image size.
    images.push_back(Placed({1, 1}, {999999999, 999999999, 1000000000, 1000000000}, 2, 1));
    qvxSparseImage view(std::move(images));
    EXPECT_LE(view.GetCells().GetColumns() * view.GetCells().GetRows(), 4096);
  }
  std::mt19937 random(3);
  std::vector<std::unique_ptr<qvxImage>> images;
  std::vector<qvxRect> placed;
  TileLog log;
  for (int i = 0; i < 300; ++i) {
    // Every tenth image may be up to 400000 units wide, the others up to 3000, so large images can
    // lie in many cells together with small ones.
    std::uniform_int_distribution<int> at(0, 1000000), side(1, i % 10 == 0 ? 400000 : 3000);
    const int l = at(random), t = at(random);
    const qvxRect bounds{l, t, l + side(random), t + side(random)};
    placed.push_back(bounds);
    images.push_back(Placed({100, 100}, bounds, 9, i, &log));
  }
  qvxSparseImage view(std::move(images));
  for (int n = 0; n < 50; ++n) {
    std::uniform_int_distribution<int> at(0, 700), side(1, 300);
    const int l = at(random), t = at(random);
    const qvxRect source{l, t, l + side(random), t + side(random)};
    qvxRawBufferImage destination(64, 64);
    log.clear();
    view.ScaleFromROIToROI(destination, source, destination.GetBounds(), {});
    std::set<int> drawn;
    // insert reports false for an id already present, so this fails if an image that spans several
    // cells is drawn once per cell.
    for (const TileCall& call : log) EXPECT_TRUE(drawn.insert(call.id).second);
    // Every image whose part of the request is at least a few pixels wide was asked.
    const qvxRect request{view.PixelToPhysical(source.TopLeft()).x,
                          view.PixelToPhysical(source.TopLeft()).y,
                          view.PixelToPhysical({source.right, source.bottom}).x,
                          view.PixelToPhysical({source.right, source.bottom}).y};
    const double nm_per_pixel = view.GetPhysicalInfo().nm_per_pixel_x;
    for (int i = 0; i < 300; ++i) {
      const qvxRect inside = qvxIntersect(placed[i], request);
      // Up to 300 view pixels shrink to 64, so a destination pixel covers up to about 4.7 of them
      // and a thin overlap may round to nothing. Only overlaps of more than 20 pixels both ways
      // are required to be drawn.
      if (inside.Width() > 20 * nm_per_pixel && inside.Height() > 20 * nm_per_pixel) {
        EXPECT_TRUE(drawn.count(i)) << i;
      }
    }
  }
}

}  // namespace
