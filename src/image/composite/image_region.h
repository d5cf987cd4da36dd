// A rectangle of another image shown as an image of its own: a camera image cut into the pieces
// that an offset-tile image places. The region borrows its source, whose owner keeps it alive.

#pragma once

#include "image/composite/inner_image.h"
#include "image/image.h"

class qvxImageRegion : public qvxImage {
 public:
  // The region's pixel (0, 0) is the source's pixel `offset`. A size without width or height
  // fails with code 8.
  qvxImageRegion(qvxImage& source, qvxPoint offset, qvxSize size);

  // The source's answers, its class name included.
  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override;
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  // The whole source, not the region.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // Forgets the source; it is not deleted.
  void Close() override;

  qvxPoint GetOffset() const { return offset_; }

 private:
  qvxInnerImage source_;
  qvxPoint offset_;
};
