// The image that needs no file: the Mandelbrot set computed for any region at any output size.
// It behaves like a slide 3 mm wide with six focal planes, and the plane that "zindex" chooses
// selects one of six colourings.

#pragma once

#include "image/zstack_image.h"

class qvxMandelbrotImage : public qvxZStackImage {
 public:
  // Sizes below 1 fail with code 8.
  explicit qvxMandelbrotImage(qvxSize size);

  int32_t GetNoChannels() const override { return 3; }
  uint64_t GetDataSize() const override { return 0; }
  std::string_view GetClassName() const override { return "qvxMandelbrotImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override { return 8; }
  // Draws nothing: the image exists only as regions.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
};
