// A grid of tile images shown as one image: the tiles of a tiled TIFF directory, the files of a
// tile set, the strips of a raw tile file. It never decodes pixels itself; a request is cut into
// requests on the tiles it meets, each drawing straight into the one destination.
//
// Tile [i][j] lies at x = the widths of the tiles before it in its row, y = the heights of the
// first tiles of the rows above. Every tile is clipped with a rectangle of tile [0][0]'s size at
// its place, so a TIFF grid whose edge tiles are padded is drawn only as far as the image's size.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"

using qvxTileRow = std::vector<std::unique_ptr<qvxImage>>;
using qvxTileGrid = std::vector<qvxTileRow>;

class qvxTiledImage : public virtual qvxImage {
 public:
  qvxTiledImage() = default;
  ~qvxTiledImage() override;

  // Takes the tiles and initialises the image. A size of {0, 0} takes the width of row 0 and the
  // height of the first column. A grid without rows, a row without tiles or a missing tile fails
  // with code 8.
  void SetTiles(qvxTileGrid grid, qvxSize size);

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return "qvxTiledImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // Stored or computed values first, then tile [0][0]'s.
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Reaches every tile.
  void SetWavelength(float wavelength) override;
  // Deletes the tiles; size, bounds, metadata and the initialised flag stay.
  void Close() override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  qvxColor CalculateBackground(const qvxOptions& options) override;

 private:
  // Tile [0][0] after the check under `operation`; 1029 once the tiles are closed.
  qvxImage& FirstTile(std::string_view operation) const;
  void IndexTiles();

  qvxTileGrid grid_;
  // Where each row starts, and where each tile starts within its row: the walk's positions,
  // kept so that a request goes straight to the tiles it meets.
  std::vector<int64_t> row_tops_;
  std::vector<std::vector<int64_t>> tile_lefts_;
};
