// The image of one LZW-compressed TIFF strip or tile: 8-bit RGB or grey pixels decoded from its
// file (a region of the TIFF file) each time they are asked for. Region scaling goes through the
// base, which converts the whole strip into a temporary buffer first.

#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "image/file_image.h"

class qvxRawBufferImage;

class qvxLZWFileImage : public qvxFileImage {
 public:
  // An initialised image of the strip's size and channels (1 grey, 3 RGB) that owns the file;
  // with `predictor`, horizontal differencing is undone after decoding.
  qvxLZWFileImage(std::unique_ptr<qvxFile> file, qvxSize size, int32_t channels, bool predictor);
  ~qvxLZWFileImage() override;

  int32_t GetNoChannels() const override { return channels_; }
  std::string_view GetClassName() const override { return "qvxLZWFileImage"; }
  std::string_view GetFileTypeName() const override { return "LZW Image"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override { return 8; }
  // Decodes the whole stream into the destination, whose rows may have any alignment. A stream
  // that ends early leaves the rest of the destination as it was.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // CompressionType is "LZW".
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;

 private:
  // The pixels, with (0, 0) at `at` of the buffer, cut at the buffer's edges.
  void DecodeInto(qvxRawBufferImage& buffer, qvxPoint at) const;

  int32_t channels_;
  bool predictor_;
};
