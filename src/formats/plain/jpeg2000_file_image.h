// One JPEG 2000 code stream of a TIFF strip or tile, as SVS slides store them. The image keeps
// the file object that holds the compressed bytes (as a rule a file region), the TIFF compression
// code and the size the TIFF tags declare, and decodes only when asked for pixels: always the
// whole stream, into 8-bit RGB or BGR.

#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "image/file_image.h"

class qvxJpeg2000FileImage : public qvxFileImage {
 public:
  // TIFF compression 33003 stores YCbCr, which is converted to RGB (ITU-R BT.601, video range).
  static constexpr uint32_t kYCbCrCompression = 33003;

  // Takes the file; nothing is read yet.
  qvxJpeg2000FileImage(std::unique_ptr<qvxFile> file, uint32_t compression, uint64_t data_size,
                       qvxSize pixel_size);

  // What every JPEG 2000 image answers, shared with the tiles of a grid.
  static qvxPixelFormatRanges CompatibleFormats();
  static qvxPixelFormat ReportedFormat();

  int32_t GetNoChannels() const override { return 3; }
  std::string_view GetClassName() const override { return "qvxJpeg2000FileImage"; }
  std::string_view GetFileTypeName() const override { return "JPEG 2000 Image"; }
  // 8-bit BGR, then 8-bit RGB, rows of any alignment.
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override { return CompatibleFormats(); }
  // {8, 3, 1, 0, 4} whatever the stream holds: the order is the destination's to choose.
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  // Decodes the whole stream. Damaged data is 1037 with the decoder's message; a stream the
  // conversion cannot show (more than three components, chroma sampled other than 4:4:4 or
  // 4:2:2 across, components of unequal size, a first component larger than the declared size)
  // is 1028.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // CompressionType is "JPEG 2000".
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;

 private:
  uint32_t compression_;
};
