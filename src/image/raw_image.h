// Images of uncompressed pixels described by a pixel format, with the row arithmetic that
// follows from it.

#pragma once

#include <cstdint>

#include "image/pixel_format.h"
#include "image/writable_image.h"

class qvxRawImage : public qvxWritableImage {
 public:
  int32_t GetNoChannels() const override { return static_cast<int32_t>(format_.channels); }
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;

  // Row length in bytes, padding included; no check.
  int64_t GetBytesPerLine() const { return format_.GetBytesPerLine(width_); }
  int64_t GetPadBytes() const;
  // {width, height}, as the kit's size.
  qvxSize GetIPPImageSize() const;

 protected:
  qvxPixelFormat format_;
};
