// JPEG XR strips and tiles of TIFF files, over the JPEG XR image.

#include "formats/plain/jpeg_xr_file_image.h"
#include "formats/tiff/tiff_compressed_tiles.h"

std::unique_ptr<qvxImage> qvxCreateTiffJpegXrTile(std::unique_ptr<qvxFileRegion> region,
                                                  qvxSize size) {
  return std::make_unique<qvxJpegXrFileImage>(std::move(region), size);
}
