// Camera fields stitched into one image: tiles placed individually, which need not line up,
// may overlap and may be missing. Where tiles overlap, the one later in row-major order is on top.
//
// Each row and column keeps the extent of its tiles widened by half a tile; a request searches
// only the rows and columns whose extents reach it, and finds them by binary search over the
// running extremes, so the cost of a small request does not grow with the grid.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"

// One placed tile: its rectangle in the offset-tile image's tile coordinates, and its image.
class qvxTile {
 public:
  qvxTile(qvxRect bounds, std::unique_ptr<qvxImage> image)
      : bounds_(bounds), image_(std::move(image)) {}
  virtual ~qvxTile() = default;

  virtual qvxRect GetBounds() const { return bounds_; }
  bool HasImage() const { return image_ != nullptr; }
  qvxImage& GetImage() const { return *image_; }

 private:
  qvxRect bounds_;
  std::unique_ptr<qvxImage> image_;
};

// A null entry is a missing tile.
using qvxOffsetTileGrid = std::vector<std::vector<std::unique_ptr<qvxTile>>>;

class qvxOffsetTileImage : public virtual qvxImage {
 public:
  qvxOffsetTileImage() = default;
  ~qvxOffsetTileImage() override;

  // Takes the tiles and initialises the image; pixel (0, 0) is the top left of all tiles. A size
  // of {0, 0} is the extent of all tiles. No present tile fails with 1037 "Image contains no
  // tiles"; a tile without an image, or of negative extent, with code 8.
  void LayoutTiles(qvxOffsetTileGrid grid, qvxSize size);
  qvxPoint GetOrigin() const { return origin_; }

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return "qvxOffsetTileImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // Stored or computed values first, then the reference tile's (the first present one).
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void SetWavelength(float wavelength) override;
  // Deletes the tiles; the initialised flag, size and origin stay.
  void Close() override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  qvxColor CalculateBackground(const qvxOptions& options) override;

 private:
  // A search range of rows or columns: each keeps the extent {min, max} of its tiles; the
  // running maximum from the front and minimum from the back find the range in O(log n).
  struct Extents {
    std::vector<int64_t> min;
    std::vector<int64_t> max;
    std::vector<int64_t> max_so_far;
    std::vector<int64_t> min_from_here;

    void Reset(size_t count);
    void Take(size_t index, int64_t low, int64_t high);
    void Finish();
    // [first, last) of the entries to search for the span [low, high).
    std::pair<size_t, size_t> Search(int64_t low, int64_t high) const;
  };

  qvxImage& Reference(std::string_view operation) const;

  qvxOffsetTileGrid grid_;
  qvxTile* reference_ = nullptr;
  qvxPoint origin_;
  Extents rows_;
  Extents columns_;
};
