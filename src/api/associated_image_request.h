// The associated-image request: one of the smaller pictures that a slide carries (label, slide
// overview) whole, as raw pixel rows or a JPEG stream.

#pragma once

#include "api/request.h"
#include "foundation/buffer.h"

class qvxrGetMetaImage : public qvxrImageRequest {
 protected:
  int32_t DoExecute(qvxImage& image) override;

 private:
  qvxBuffer output_;
};
