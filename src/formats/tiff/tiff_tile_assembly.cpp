#include "formats/tiff/tiff_tile_assembly.h"

#include "image/image.h"
#include "image/image_exception.h"

// Bound to the tiled image of the composite images once it is available.
std::unique_ptr<qvxImage> qvxAssembleTiles(qvxTileRows, qvxSize) {
  throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                          "TIFF images of several strips or tiles are not supported yet");
}
