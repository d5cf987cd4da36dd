// The raw image that a request draws its output into and then gives up its pixel buffer, so that
// the bytes reach the host without a copy.

#pragma once

#include <utility>

#include "foundation/buffer.h"
#include "image/raw_buffer_image.h"

class qvxrOutputImage : public qvxRawBufferImage {
 public:
  using qvxRawBufferImage::qvxRawBufferImage;

  // The rows, padding included; the image is left without pixels and must not be drawn again.
  qvxBuffer TakeBuffer() { return std::move(buffer_); }
};
