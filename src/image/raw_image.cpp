/*
 * Getters for format, size and buffer that go through CheckInitialised before they answer, so that
 * values of an image not yet initialised are not mistaken for real ones.
 */
#include "image/raw_image.h"

#include "image/buffer_image.h"

qvxPixelFormat qvxRawImage::GetPixelFormat() const {
  CheckInitialised("GetPixelFormat");
  return format_;
}

int32_t qvxRawImage::GetBitsPerChannel() const {
  CheckInitialised("GetBitsPerChannel");
  return static_cast<int32_t>(format_.bits_per_channel);
}

int64_t qvxRawImage::GetPadBytes() const {
  CheckInitialised("GetPadBytes");
  return format_.GetPadBytes(width_);
}

qvxSize qvxRawImage::GetIPPImageSize() const {
  CheckInitialised("GetIPPImageSize");
  return {width_, height_};
}

const qvxBuffer& qvxBufferImage::GetBuffer() const {
  CheckInitialised("GetBuffer");
  return buffer_;
}
