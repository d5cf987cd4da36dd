// A JPEG 2000 tile of a tile grid: its byte range in the slide file and what all tiles of the
// grid share (tile size, TIFF compression code, wavelength). Nothing is decoded until a region
// touches the tile; each call then builds a JPEG 2000 image over a copy of the range, so several
// threads may draw the same tile at once.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/io/file_region.h"
#include "image/image.h"

class qvxJpeg2000FileImage;

// What the tiles of one grid share; it lives as long as the last of them.
struct qvxJpeg2000TileTemplate {
  uint32_t compression = 0;
  qvxSize size;
  std::atomic<float> wavelength{0};
};

class qvxJpeg2000Tile : public qvxImage {
 public:
  // A tile of a new grid, or, with the grid's first tile as prototype, one more of its grid.
  static std::unique_ptr<qvxJpeg2000Tile> Create(std::unique_ptr<qvxFileRegion> region,
                                                 uint32_t compression, qvxSize size,
                                                 const qvxJpeg2000Tile* prototype);

  qvxJpeg2000Tile(std::shared_ptr<qvxJpeg2000TileTemplate> shared,
                  std::unique_ptr<qvxFileRegion> region);

  // The template's answers.
  int32_t GetNoChannels() const override { return 3; }
  std::string_view GetClassName() const override { return "qvxJpeg2000FileImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override { return 8; }
  // The tile's own byte count.
  uint64_t GetDataSize() const override;

  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  // Decodes the whole tile, then scales the requested part of it.
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // A tile has no metadata of its own.
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Reaches every tile of the grid.
  void SetWavelength(float wavelength) override;
  void CheckInitialised(std::string_view, bool) const override {}

  const std::shared_ptr<qvxJpeg2000TileTemplate>& GetTemplate() const { return shared_; }

 private:
  // The image that decodes the tile, over a copy of its byte range.
  std::unique_ptr<qvxJpeg2000FileImage> MakeImage() const;

  std::shared_ptr<qvxJpeg2000TileTemplate> shared_;
  std::unique_ptr<qvxFileRegion> region_;
};
