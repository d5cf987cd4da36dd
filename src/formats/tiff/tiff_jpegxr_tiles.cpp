// JPEG XR strips and tiles of TIFF files. The JPEG XR image defines this over its own class;
// until then such a directory fails when its tiles are made.

#include "formats/tiff/tiff_compressed_tiles.h"
#include "image/image.h"
#include "image/image_exception.h"

std::unique_ptr<qvxImage> qvxCreateTiffJpegXrTile(std::unique_ptr<qvxFileRegion>, qvxSize) {
  throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                          "JPEG XR-compressed TIFF images are not supported yet");
}
