// JPEG 2000 strips and tiles of TIFF files, over the JPEG 2000 tile.

#include "formats/plain/jpeg2000_tile.h"
#include "formats/tiff/tiff_compressed_tiles.h"

std::unique_ptr<qvxImage> qvxCreateTiffJpeg2000Tile(std::unique_ptr<qvxFileRegion> region,
                                                    uint32_t compression, uint64_t, qvxSize size,
                                                    qvxImage* prototype) {
  return qvxJpeg2000Tile::Create(std::move(region), compression, size,
                                 dynamic_cast<const qvxJpeg2000Tile*>(prototype));
}
