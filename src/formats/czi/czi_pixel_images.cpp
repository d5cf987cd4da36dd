// The decoders behind CZI sub-blocks, one per compression the library reads.

#include "formats/czi/czi_subblock_image.h"
#include "formats/plain/jpeg_xr_file_image.h"
#include "formats/plain/raw_file_image.h"
#include "image/image_exception.h"
#include "jpeg/images/jpeg_file_image.h"

bool qvxCziCompressionSupported(int32_t compression) {
  switch (static_cast<qvxCziCompression>(compression)) {
    case qvxCziCompression::kUncompressed:
    case qvxCziCompression::kJpeg:
    case qvxCziCompression::kJpegXr:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<qvxImage> qvxCreateCziPixelImage(qvxCziCompression compression,
                                                 std::unique_ptr<qvxFileRegion> region,
                                                 qvxSize size, const qvxPixelFormat& format) {
  switch (compression) {
    case qvxCziCompression::kUncompressed:
      return std::make_unique<qvxRawFileImage>(std::move(region), size, format);
    case qvxCziCompression::kJpeg: {
      // The size is the entry's; the sampling and the rest come from the stream's header when
      // it is first decoded.
      qvxJpegInfo info;
      info.width = size.width;
      info.height = size.height;
      info.colour = ZdcColor::kYCbCr;
      return std::make_unique<qvxJpegFileImage>(std::move(region), info);
    }
    case qvxCziCompression::kJpegXr:
      return std::make_unique<qvxJpegXrFileImage>(std::move(region), size);
    default:
      throw qvxImageException(qvxImageErrorCode::kUnsupportedFile, "qvxCreateCziPixelImage");
  }
}
