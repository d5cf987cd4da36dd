// JPEG 2000 strips and tiles of TIFF files. The JPEG 2000 image defines this over its own
// classes; until then such a directory fails when its tiles are made.

#include "formats/tiff/tiff_compressed_tiles.h"
#include "image/image.h"
#include "image/image_exception.h"

std::unique_ptr<qvxImage> qvxCreateTiffJpeg2000Tile(std::unique_ptr<qvxFileRegion>, uint32_t,
                                                    uint64_t, qvxSize, qvxImage*) {
  throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                          "JPEG 2000-compressed TIFF images are not supported yet");
}
