/*
 * Stitches placed tiles into one picture. LayoutTiles checks and takes the grid, records the
 * extent of each row and column, and fixes the origin that ties image pixels to tile coordinates;
 * drawing needs it to have run. ScaleFromROIToROI moves a request into tile coordinates, narrows
 * it to a range of rows and columns with Extents::Search, and has each tile it meets scale its
 * share into one buffer. ConvertTo and Resize go through the same path. reference_ points into
 * grid_, so the two are replaced and cleared together.
 */
#include "image/composite/offset_tile_image.h"

#include <algorithm>
#include <limits>
#include <string>

#include "image/composite/scaling_clip.h"
#include "image/composite/thumbnail_background.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

namespace {

// Swapped on purpose: the first Take replaces both, and a row or column without tiles keeps an
// extent that meets nothing. They are 64-bit because widening by half a tile can pass the 32-bit
// range.
constexpr int64_t kEmptyMin = std::numeric_limits<int32_t>::max();
constexpr int64_t kEmptyMax = std::numeric_limits<int32_t>::min();

// Edges are half-open, so a rectangle ending at 100 does not meet one starting at 100.
bool Meets(const qvxRect& a, const qvxRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void qvxOffsetTileImage::Extents::Reset(size_t count) {
  min.assign(count, kEmptyMin);
  max.assign(count, kEmptyMax);
}

void qvxOffsetTileImage::Extents::Take(size_t index, int64_t low, int64_t high) {
  min[index] = std::min(min[index], low);
  max[index] = std::max(max[index], high);
}

// Maxima 10, 5, 20 become 10, 10, 20 from the front, and minima 0, 8, 3 become 0, 3, 3 from the
// back; neither list ever falls, which the binary searches in Search depend on.
void qvxOffsetTileImage::Extents::Finish() {
  max_so_far.resize(max.size());
  min_from_here.resize(min.size());
  int64_t running = kEmptyMax;
  for (size_t i = 0; i < max.size(); ++i) max_so_far[i] = running = std::max(running, max[i]);
  running = kEmptyMin;
  for (size_t i = min.size(); i-- > 0;) min_from_here[i] = running = std::min(running, min[i]);
}

// For extents 0 to 150, 50 to 250 and 150 to 350, the span 160 to 180 gives the range from 1 up to
// but not including 3.
std::pair<size_t, size_t> qvxOffsetTileImage::Extents::Search(int64_t low, int64_t high) const {
  // From the first entry whose max passes `low` to the last whose min is before `high` (the last
  // entry when none is): the running extremes are sorted, and their first and last crossings are
  // those of the extents themselves.
  const size_t first =
      static_cast<size_t>(std::partition_point(max_so_far.begin(), max_so_far.end(),
                                               [&](int64_t m) { return m <= low; }) -
                          max_so_far.begin());
  if (first == max_so_far.size()) return {0, 0};
  const size_t before_high =
      static_cast<size_t>(std::partition_point(min_from_here.begin(), min_from_here.end(),
                                               [&](int64_t m) { return m < high; }) -
                          min_from_here.begin());
  const size_t end = before_high == 0 ? min_from_here.size() : before_high;
  // A row without tiles can put end before first: extents 0 to 10, none, 100 to 110 and the span
  // 50 to 60 give first 2 and end 1. Taking the larger yields an empty range instead of a reversed
  // one.
  return {first, std::max(first, end)};
}

qvxOffsetTileImage::~qvxOffsetTileImage() { qvxOffsetTileImage::Close(); }

void qvxOffsetTileImage::LayoutTiles(qvxOffsetTileGrid grid, qvxSize size) {
  size_t columns = 0;
  for (const auto& row : grid) {
    columns = std::max(columns, row.size());
    for (const auto& tile : row) {
      if (!tile) continue;
      const qvxRect b = tile->GetBounds();
      if (!tile->HasImage() || b.Width() < 0 || b.Height() < 0) {
        throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxOffsetTileImage::LayoutTiles");
      }
    }
  }
  // Comes after the checks, so a rejected tile leaves the current grid in place.
  Close();
  grid_ = std::move(grid);
  reference_ = nullptr;
  rows_.Reset(grid_.size());
  // Rows may be shorter than the longest; a missing entry is a missing tile.
  columns_.Reset(columns);
  int64_t min_left = kEmptyMin, min_top = kEmptyMin, max_right = kEmptyMax, max_bottom = kEmptyMax;
  for (size_t i = 0; i < grid_.size(); ++i) {
    for (size_t j = 0; j < grid_[i].size(); ++j) {
      qvxTile* tile = grid_[i][j].get();
      if (!tile) continue;
      if (!reference_) reference_ = tile;
      const qvxRect b = tile->GetBounds();
      // A tile from 100 to 200 counts as 50 to 250 in its column. The range found is therefore
      // generous, and drawing tests each tile's true bounds again.
      const int64_t half_width = b.Width() / 2;
      const int64_t half_height = b.Height() / 2;
      rows_.Take(i, b.top - half_height, b.bottom + half_height);
      columns_.Take(j, b.left - half_width, b.right + half_width);
      min_left = std::min<int64_t>(min_left, b.left);
      min_top = std::min<int64_t>(min_top, b.top);
      max_right = std::max<int64_t>(max_right, b.right);
      max_bottom = std::max<int64_t>(max_bottom, b.bottom);
    }
  }
  rows_.Finish();
  columns_.Finish();
  origin_ = {static_cast<int32_t>(min_left), static_cast<int32_t>(min_top)};
  if (!reference_)
    throw qvxException(qvxImageErrorCode::kInvalidFile, "Image contains no tiles", true);
  if (size.width == 0 && size.height == 0) {
    // Worked out in 64 bits and capped, as the distance between two 32-bit edges can exceed 32
    // bits.
    size = {static_cast<int32_t>(std::min<int64_t>(max_right - min_left, INT32_MAX)),
            static_cast<int32_t>(std::min<int64_t>(max_bottom - min_top, INT32_MAX))};
  }
  SetPixelSize(size);
  SetInitialised();
}

// Close drops the tiles but leaves the initialised flag set, so the flag alone does not prove
// there is a tile to ask.
qvxImage& qvxOffsetTileImage::Reference(std::string_view operation) const {
  CheckInitialised(operation);
  if (!reference_) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxOffsetTileImage::" + std::string(operation));
  }
  return reference_->GetImage();
}

int32_t qvxOffsetTileImage::GetNoChannels() const {
  return Reference("GetNoChannels").GetNoChannels();
}

uint64_t qvxOffsetTileImage::GetDataSize() const {
  CheckInitialised("GetDataSize");
  uint64_t size = 0;
  for (const auto& row : grid_) {
    for (const auto& tile : row) {
      if (tile) size += tile->GetImage().GetDataSize();
    }
  }
  return size;
}

qvxPixelFormatRanges qvxOffsetTileImage::GetCompatiblePixelFormats() const {
  return Reference("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxOffsetTileImage::GetPixelFormat() const {
  return Reference("GetPixelFormat").GetPixelFormat();
}

int32_t qvxOffsetTileImage::GetBitsPerChannel() const {
  return Reference("GetBitsPerChannel").GetBitsPerChannel();
}

void qvxOffsetTileImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  // A fresh destination takes this image's size; an initialised one keeps its own.
  const qvxSize size = destination.IsInitialised() ? qvxSize{} : GetPixelSize();
  const qvxRect rect = destination.IsInitialised() ? destination.GetBounds() : GetBounds();
  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), rect, colour_manager_,
                                                 size, qvxEmptyOptions());
  // Both rectangles are this image's bounds, so the picture is drawn one to one and not stretched
  // to a destination of another size.
  ScaleFromROIToROI(region.Buffer(), GetBounds(), GetBounds(), options);
  CheckInitialised("GetPhysicalBounds");
  destination.CopyPhysicalBounds(*this);
  region.Finish();
}

void qvxOffsetTileImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                           qvxRect destination_rect, const qvxOptions& options) {
  if (!qvxClipScaling(source, GetBounds(), destination_rect, destination.GetBounds())) return;
  // Extents and tile bounds are in tile coordinates: with an origin of 500, source column 10
  // becomes 510.
  source = qvxMoveRect(source, origin_.x, origin_.y);
  if (source.IsEmpty()) return;
  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), destination_rect,
                                                 colour_manager_, {}, qvxEmptyOptions());
  qvxRawBufferImage& target = region.Buffer();
  const qvxRect target_bounds = target.GetBounds();
  const auto [row_begin, row_end] = rows_.Search(source.top, source.bottom);
  const auto [column_begin, column_end] = columns_.Search(source.left, source.right);
  for (size_t i = row_begin; i < row_end; ++i) {
    const auto& row = grid_[i];
    for (size_t j = column_begin; j < std::min(column_end, row.size()); ++j) {
      const qvxTile* tile = row[j].get();
      if (!tile) continue;
      const qvxRect bounds = tile->GetBounds();
      // What the tile does not meet clips to nothing; the test only saves the clipping.
      if (!Meets(bounds, source)) continue;
      qvxRect tile_source = source;
      qvxRect tile_destination = destination_rect;
      if (!qvxClipScaling(tile_source, bounds, tile_destination, target_bounds)) continue;
      // From tile coordinates to the tile's own pixels: 510 to 600 in a tile starting at 500
      // becomes 10 to 100.
      tile_source = {tile_source.left - bounds.left, tile_source.top - bounds.top,
                     tile_source.right - bounds.left, tile_source.bottom - bounds.top};
      tile->GetImage().ScaleFromROIToROI(target, tile_source, tile_destination, options);
    }
  }
  region.Finish();
}

qvxVariant qvxOffsetTileImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  qvxVariant value = qvxImage::GetMetadata(key, options);
  if (value.IsEmpty() && reference_) value = reference_->GetImage().GetMetadata(key, options);
  return value;
}

// Reaches the tiles present now; LayoutTiles does not hand the value to tiles it takes later.
void qvxOffsetTileImage::SetWavelength(float wavelength) {
  qvxImage::SetWavelength(wavelength);
  for (auto& row : grid_) {
    for (auto& tile : row) {
      if (tile) tile->GetImage().SetWavelength(wavelength);
    }
  }
}

// Finish on the emptied extents clears the running extremes too, so a later Search finds no row or
// column of the old grid.
void qvxOffsetTileImage::Close() {
  grid_.clear();
  reference_ = nullptr;
  rows_.Reset(0);
  columns_.Reset(0);
  rows_.Finish();
  columns_.Finish();
}

void qvxOffsetTileImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}

qvxColor qvxOffsetTileImage::CalculateBackground(const qvxOptions& options) {
  return qvxThumbnailBackground(*this, options);
}
