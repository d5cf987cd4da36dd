// The tiled image over the strips or tiles of one TIFF directory.

#pragma once

#include <memory>

#include "formats/tiff/tiff_compressed_tiles.h"

// Takes the rows of tiles; the image has the directory's size.
std::unique_ptr<qvxImage> qvxAssembleTiles(qvxTileRows rows, qvxSize size);
