/*
 * Wraps a range of JPEG bytes in an image, handing the range over to it and passing the caller's
 * size and colour model in place of values from the stream's own header.
 */
#include "formats/mrxs/stored_jpeg.h"

#include "jpeg/images/jpeg_file_image.h"

std::unique_ptr<qvxImage> qvxMrxsStoredJpeg(std::unique_ptr<qvxFile> region, qvxSize size,
                                            qvxMrxsJpegColour colour) {
  qvxJpegInfo info;
  info.width = size.width;
  info.height = size.height;
  switch (colour) {
    case qvxMrxsJpegColour::kRgb:
      info.colour = ZdcColor::kRgb;
      break;
    case qvxMrxsJpegColour::kBgr:
      info.colour = ZdcColor::kBgr;
      break;
    case qvxMrxsJpegColour::kYCbCr:
      info.colour = ZdcColor::kYCbCr;
      break;
  }
  return std::make_unique<qvxJpegFileImage>(std::move(region), info);
}
