// JPEG strips and tiles of TIFF files. The JPEG images define these over their own classes;
// until then a JPEG-compressed directory opens and fails when its tables or tiles are made.

#include "formats/tiff/tiff_compressed_tiles.h"
#include "image/image.h"
#include "image/image_exception.h"

namespace {

[[noreturn]] void FailUnavailable() {
  throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                          "JPEG-compressed TIFF images are not supported yet");
}

}  // namespace

std::shared_ptr<const qvxJpegTables> qvxReadTiffJpegTables(std::unique_ptr<qvxFileRegion>,
                                                           qvxSize) {
  FailUnavailable();
}

std::unique_ptr<qvxImage> qvxCreateTiffJpegTile(std::unique_ptr<qvxFileRegion>,
                                                const qvxTiffJpegTileInfo&, qvxImage*) {
  FailUnavailable();
}

std::unique_ptr<qvxImage> qvxCreateTiledJpegImage(qvxTileRows, qvxSize,
                                                  std::shared_ptr<const qvxJpegTables>) {
  FailUnavailable();
}
