// JPEG output goes through the JPEG buffer image: a destination that an indexed stream copies
// its blocks into, or that encodes whatever pixels are drawn into it.

#include "api/jpeg_output.h"

#include "jpeg/images/jpeg_buffer_image.h"

std::unique_ptr<qvxWritableImage> qvxrCreateJpegDestination(qvxSize size) {
  auto destination = std::make_unique<qvxJpegBufferImage>();
  destination->Prepare(size);
  return destination;
}

qvxBuffer qvxrTakeJpegStream(qvxWritableImage& destination) {
  return AsJpegBufferImage(destination).TakeJpegStream();
}

qvxBuffer qvxrEncodeJpeg(qvxImage& image) {
  qvxJpegBufferImage encoded(image, qvxEmptyOptions());
  return encoded.TakeJpegStream();
}
