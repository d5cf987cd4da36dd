/*
 * Draws a grid of tiles as one image. SetTiles takes ownership of the tiles and IndexTiles turns
 * their sizes into sorted start positions. ScaleFromROIToROI searches these positions for the
 * tiles a request meets, and both ConvertTo and Resize go through it. Format, channel count and
 * bit depth are answered by tile [0][0], which stands for the whole grid. The grid and its two
 * position vectors must change together, because indices found in the vectors are used to reach
 * into the grid.
 */
#include "image/composite/tiled_image.h"

#include <algorithm>
#include <string>

#include "image/composite/scaling_clip.h"
#include "image/composite/thumbnail_background.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

namespace {

// Tiles take no look-up tables: those belong to the whole image, applied once by the request.
qvxOptions TileOptions(const qvxOptions& options) {
  qvxOptions tile_options = options;
  // The presence of lutmin decides: options that hold lutmax or lutgamma without it pass through
  // unchanged.
  if (tile_options.Contains("lutmin")) {
    for (const char* key : {"lutmin", "lutmax", "lutgamma"}) {
      // The other two keys may be absent, and erasing end() would be undefined.
      if (auto it = tile_options.find(std::string_view(key)); it != tile_options.end()) {
        tile_options.erase(it);
      }
    }
  }
  return tile_options;
}

// The first and one-past-last of the sorted starts whose span [start, start + extent) meets
// [low, high).
std::pair<size_t, size_t> Span(const std::vector<int64_t>& starts, int64_t extent, int64_t low,
                               int64_t high) {
  // Both binary searches need starts in ascending order. With starts 0, 100, 200, extent 100 and
  // the range [150, 250), the first search stops at 1 because 100 + 100 > 150, the second at 3, so
  // the result is {1, 3}.
  const auto first = std::partition_point(starts.begin(), starts.end(),
                                          [&](int64_t start) { return start + extent <= low; });
  // Searching on from first keeps last from falling before it, so a miss gives an empty range.
  const auto last =
      std::partition_point(first, starts.end(), [&](int64_t start) { return start < high; });
  return {static_cast<size_t>(first - starts.begin()), static_cast<size_t>(last - starts.begin())};
}

// Positions past the int32 range lie beyond every request, which is clipped to the image.
int32_t Narrow(int64_t position) {
  // Clamping before the cast keeps the order of positions; a plain cast would wrap a large one
  // round to a negative number.
  return static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
}

}  // namespace

// Any derived part is already destroyed here, so the call names this class's own Close.
qvxTiledImage::~qvxTiledImage() { qvxTiledImage::Close(); }

void qvxTiledImage::SetTiles(qvxTileGrid grid, qvxSize size) {
  const auto empty_row = [](const qvxTileRow& row) {
    return row.empty() || std::any_of(row.begin(), row.end(), [](const auto& t) { return !t; });
  };
  if (grid.empty() || std::any_of(grid.begin(), grid.end(), empty_row)) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxTiledImage::SetTiles");
  }
  // The old tiles go only after the new grid has passed the checks, so a rejected grid leaves the
  // image as it was.
  Close();
  grid_ = std::move(grid);
  // Must come before the height is worked out, which reads row_tops_.
  IndexTiles();
  int64_t width = 0;
  for (const auto& tile : grid_.front()) width += tile->GetPixelWidth();
  // The start of the last row plus that row's height: rows 256, 256 and 100 high start at 0, 256
  // and 512, which gives 612.
  const int64_t height = row_tops_.back() + grid_.back().front()->GetPixelHeight();
  // Only a size with both sides zero is replaced; one zero side is taken as given.
  if (size.width == 0 && size.height == 0) {
    size = {Narrow(width), Narrow(height)};
  }
  SetPixelSize(size);
  SetInitialised();
}

void qvxTiledImage::IndexTiles() {
  row_tops_.clear();
  tile_lefts_.clear();
  int64_t top = 0;
  for (const qvxTileRow& row : grid_) {
    row_tops_.push_back(top);
    // Counting a negative height as 0 keeps the starts from descending, which the searches in Span
    // rely on. The widths below are treated alike: 256, 256 and 40 give lefts 0, 256 and 512.
    top += std::max(0, row.front()->GetPixelHeight());
    std::vector<int64_t>& lefts = tile_lefts_.emplace_back();
    int64_t left = 0;
    for (const auto& tile : row) {
      lefts.push_back(left);
      left += std::max(0, tile->GetPixelWidth());
    }
  }
}

qvxImage& qvxTiledImage::FirstTile(std::string_view operation) const {
  CheckInitialised(operation);
  // Close leaves the initialised flag set, so a closed image passes the check above and has to be
  // stopped here, before front() on an empty vector.
  if (grid_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxTiledImage::" + std::string(operation));
  }
  return *grid_.front().front();
}

int32_t qvxTiledImage::GetNoChannels() const { return FirstTile("GetNoChannels").GetNoChannels(); }

uint64_t qvxTiledImage::GetDataSize() const {
  CheckInitialised("GetDataSize");
  uint64_t size = 0;
  for (const qvxTileRow& row : grid_) {
    for (const auto& tile : row) size += tile->GetDataSize();
  }
  return size;
}

qvxPixelFormatRanges qvxTiledImage::GetCompatiblePixelFormats() const {
  return FirstTile("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxTiledImage::GetPixelFormat() const {
  return FirstTile("GetPixelFormat").GetPixelFormat();
}

int32_t qvxTiledImage::GetBitsPerChannel() const {
  return FirstTile("GetBitsPerChannel").GetBitsPerChannel();
}

void qvxTiledImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  const qvxPixelFormatRanges ranges = GetCompatiblePixelFormats();
  qvxRawRegion region =
      destination.GetRawRegion(ranges, GetBounds(), colour_manager_, GetPixelSize(), options);
  // Equal rectangles mean a scale of 1. The call opens and finishes a region of its own on this
  // region's buffer before the outer one is finished.
  ScaleFromROIToROI(region.Buffer(), GetBounds(), GetBounds(), options);
  CheckInitialised("GetPhysicalBounds");
  destination.CopyPhysicalBounds(*this);
  region.Finish();
}

void qvxTiledImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                      qvxRect destination_rect, const qvxOptions& options) {
  if (!qvxClipScaling(source, GetBounds(), destination_rect, destination.GetBounds())) return;
  // Goes through FirstTile, which throws once the tiles are closed, so the unguarded front() calls
  // below always find a tile.
  const qvxPixelFormatRanges ranges = GetCompatiblePixelFormats();
  qvxRawRegion region = destination.GetRawRegion(ranges, destination_rect, colour_manager_,
                                                 destination.GetPixelSize(), options);
  qvxRawBufferImage& target = region.Buffer();
  const qvxRect target_bounds = target.GetBounds();
  const qvxOptions tile_options = TileOptions(options);
  // Every tile is clipped with a rectangle of tile [0][0]'s size at the tile's place; the
  // positions are sorted, so the tiles whose rectangle meets the request form one block of rows
  // and, in each row, one run of tiles. Visiting them in row-major order draws what the walk
  // over every tile draws.
  const qvxImage& first = *grid_.front().front();
  const int64_t tile_width = std::max(0, first.GetPixelWidth());
  const int64_t tile_height = std::max(0, first.GetPixelHeight());
  const auto [row_begin, row_end] = Span(row_tops_, tile_height, source.top, source.bottom);
  for (size_t i = row_begin; i < row_end; ++i) {
    const std::vector<int64_t>& lefts = tile_lefts_[i];
    const auto [tile_begin, tile_end] = Span(lefts, tile_width, source.left, source.right);
    for (size_t j = tile_begin; j < tile_end; ++j) {
      const qvxRect clip{Narrow(lefts[j]), Narrow(row_tops_[i]), Narrow(lefts[j] + tile_width),
                         Narrow(row_tops_[i] + tile_height)};
      // Clipping rewrites both rectangles, so each tile starts from a fresh copy of the request.
      qvxRect tile_source = source;
      qvxRect tile_destination = destination_rect;
      if (!qvxClipScaling(tile_source, clip, tile_destination, target_bounds)) continue;
      // Tiles expect coordinates relative to their own corner: 300 to 512 in the image becomes 44
      // to 256 in a tile that starts at 256.
      tile_source = {tile_source.left - clip.left, tile_source.top - clip.top,
                     tile_source.right - clip.left, tile_source.bottom - clip.top};
      grid_[i][j]->ScaleFromROIToROI(target, tile_source, tile_destination, tile_options);
    }
  }
  region.Finish();
}

qvxVariant qvxTiledImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  qvxVariant value = qvxImage::GetMetadata(key, options);
  // The grid test keeps front() off an empty grid after Close.
  if (value.IsEmpty() && !grid_.empty()) value = grid_.front().front()->GetMetadata(key, options);
  return value;
}

void qvxTiledImage::SetWavelength(float wavelength) {
  qvxImage::SetWavelength(wavelength);
  // Reaches the tiles held now; SetTiles does not pass an earlier wavelength on to new ones.
  for (qvxTileRow& row : grid_) {
    for (auto& tile : row) tile->SetWavelength(wavelength);
  }
}

void qvxTiledImage::Close() {
  grid_.clear();
  row_tops_.clear();
  tile_lefts_.clear();
}

void qvxTiledImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  // The destination's own size sets the scale, so one that is not initialised fails with
  // kInvalidParameter.
  CheckInitialised("Resize", destination.IsInitialised());
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}

qvxColor qvxTiledImage::CalculateBackground(const qvxOptions& options) {
  return qvxThumbnailBackground(*this, options);
}
