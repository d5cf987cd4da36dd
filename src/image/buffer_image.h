// Images whose pixels live in one qvxBuffer.

#pragma once

#include "foundation/buffer.h"
#include "image/image.h"

class qvxBufferImage : public virtual qvxImage {
 public:
  uint64_t GetDataSize() const override { return buffer_.GetSize(); }
  // Checks "GetBuffer".
  const qvxBuffer& GetBuffer() const;

 protected:
  qvxBuffer buffer_;
};
