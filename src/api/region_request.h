// The region request: any rectangle of an image, scaled to an output size, optionally rotated,
// colour-adjusted and sharpened, as raw pixel rows or a JPEG stream.

#pragma once

#include "api/request.h"
#include "foundation/buffer.h"
#include "image/geometry.h"

class qvxrGetRegion : public qvxrImageRequest {
 protected:
  int32_t DoExecute(qvxImage& image) override;

 private:
  qvxSize ReadOutputSize() const;
  qvxRect ReadSource() const;
  // Keeps the bytes as the results that the host reads; returns success.
  int32_t Deliver(qvxBuffer bytes);

  // The bytes handed to the host; replaced by the next execution that gets this far.
  qvxBuffer output_;
};
