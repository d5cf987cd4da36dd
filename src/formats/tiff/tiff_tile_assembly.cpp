/*
 * Wraps rows of tiles in a tiled image and passes its ownership to the caller.
 */
#include "formats/tiff/tiff_tile_assembly.h"

#include "image/composite/tiled_image.h"

std::unique_ptr<qvxImage> qvxAssembleTiles(qvxTileRows rows, qvxSize size) {
  auto image = std::make_unique<qvxTiledImage>();
  image->SetTiles(std::move(rows), size);
  return image;
}
