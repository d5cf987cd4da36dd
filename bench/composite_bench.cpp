// The cost of a small region from a composite of very many parts against the same region from
// one of a few: a tiled grid, camera tiles and a case view each go straight to the parts that a
// request meets. The parts paint without pixels of their own, so the figures measure the lookup.

#include <memory>

#include "comparison.h"
#include "image/composite/offset_tile_image.h"
#include "image/composite/solid_tile.h"
#include "image/composite/sparse_image.h"
#include "image/composite/tiled_image.h"
#include "image/property_keys.h"

namespace {

constexpr int32_t kTile = 128;
constexpr int32_t kRegion = 512;
constexpr int32_t kNanometresPerPixel = 1000;

std::unique_ptr<SolidTile> Part(int i, int j) {
  const auto grey = static_cast<uint8_t>((i * 31 + j * 17) & 0xFF);
  auto tile = Tile({kTile, kTile}, grey);
  // Stored, so that the case view's background needs no look at the pixels.
  tile->SetMetadata(qvxImageKey::kBackgroundColor, qvxColor(grey, grey, grey, 8).GetPackedRGB8());
  return tile;
}

std::unique_ptr<qvxImage> TiledGrid(int rows, int columns) {
  qvxTileGrid grid(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) grid[i].push_back(Part(i, j));
  }
  auto image = std::make_unique<qvxTiledImage>();
  image->SetTiles(std::move(grid), {});
  return image;
}

std::unique_ptr<qvxImage> OffsetGrid(int rows, int columns) {
  qvxOffsetTileGrid grid(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Camera fields overlap their neighbours by a few pixels.
      const qvxRect bounds{j * (kTile - 4), i * (kTile - 3), j * (kTile - 4) + kTile,
                           i * (kTile - 3) + kTile};
      grid[i].push_back(std::make_unique<qvxTile>(bounds, Part(i, j)));
    }
  }
  auto image = std::make_unique<qvxOffsetTileImage>();
  image->LayoutTiles(std::move(grid), {});
  return image;
}

std::unique_ptr<qvxImage> CaseView(int rows, int columns) {
  std::vector<std::unique_ptr<qvxImage>> parts;
  constexpr int32_t side = kTile * kNanometresPerPixel;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      auto part = Part(i, j);
      part->SetPhysicalBounds({j * side, i * side, (j + 1) * side, (i + 1) * side});
      parts.push_back(std::move(part));
    }
  }
  return std::make_unique<qvxSparseImage>(std::move(parts));
}

struct Fixture {
  std::unique_ptr<qvxImage> many;
  std::unique_ptr<qvxImage> few;
  qvxRawBufferImage many_out{kRegion, kRegion};
  qvxRawBufferImage few_out{kRegion, kRegion};
};

// The region meets as many parts of the large composite as of the small one.
Contenders Race(std::unique_ptr<qvxImage> many, std::unique_ptr<qvxImage> few, qvxPoint at) {
  auto f = std::make_shared<Fixture>();
  f->many = std::move(many);
  f->few = std::move(few);
  const qvxRect far{at.x, at.y, at.x + kRegion, at.y + kRegion};
  Contenders contenders;
  contenders.ours = [f, far] {
    f->many->ScaleFromROIToROI(f->many_out, far, f->many_out.GetBounds(), qvxEmptyOptions());
  };
  contenders.reference = [f] {
    f->few->ScaleFromROIToROI(f->few_out, {0, 0, kRegion, kRegion}, f->few_out.GetBounds(),
                              qvxEmptyOptions());
  };
  return contenders;
}

const Comparison kTiled("Composite/Tiled/400x400-tiles", "the same region of 4 x 4 tiles", 1.2, [] {
  return Race(TiledGrid(400, 400), TiledGrid(4, 4), {kTile * 200, kTile * 300});
});

// Overlapping fields step less than a tile, so 5 x 5 of them cover the region; it is placed to
// meet 5 x 5 of the large grid's too.
const Comparison kOffset("Composite/OffsetTile/100000-tiles", "the same region of 5 x 5 tiles", 1.2,
                         [] {
                           return Race(OffsetGrid(250, 400), OffsetGrid(5, 5),
                                       {(kTile - 4) * 200 + 4, (kTile - 3) * 120 + 3});
                         });

const Comparison kSparse(
    "Composite/Sparse/100000-images", "the same region of 4 x 4 images", 1.2, [] {
      return Race(CaseView(250, 400), CaseView(4, 4), {kTile * 200, kTile * 120});
    });

}  // namespace
