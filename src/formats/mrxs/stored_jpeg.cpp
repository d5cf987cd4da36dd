#include "formats/mrxs/stored_jpeg.h"

#include "image/image_exception.h"

std::unique_ptr<qvxImage> qvxMrxsStoredJpeg(std::unique_ptr<qvxFile> /*region*/, qvxSize /*size*/,
                                            qvxMrxsJpegColour /*colour*/) {
  throw qvxImageException(qvxImageErrorCode::kUnsupportedFile, "JPEG tiles are not yet read");
}
