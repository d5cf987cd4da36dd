// A JPEG XR image: a stand-alone file, a TIFF strip or tile, or a CZI sub-block. The image keeps
// no pixels; each request reads the stream through the image's file object and lets jxrlib
// decode the whole image or just the requested rectangle.
//
// jxrlib does not survive every damaged stream: the container is checked here first (signature,
// directory, size, pixel format, where the image data lies), but damage inside the coded data
// can still bring down the process.

#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "formats/plain/jpeg_xr_decoder.h"
#include "foundation/io/file_region.h"
#include "image/file_image.h"

class qvxJpegXrFileImage : public qvxFileImage {
 public:
  // Empty, for InitExisting.
  qvxJpegXrFileImage() = default;
  // A stream in a region of another file, shown at `size` ({0, 0}: the stream's own size).
  qvxJpegXrFileImage(std::unique_ptr<qvxFileRegion> region, qvxSize size);

  // Takes the file and reads the stream's header: its size, unless `size` gives one, and its
  // pixel format. A damaged header is 1037; a pixel format that a raw buffer cannot hold (alpha,
  // fixed point, floats, CMYK, packed) is 1028.
  void InitExisting(std::unique_ptr<qvxFile> file, qvxSize size = {});

  int32_t GetNoChannels() const override { return static_cast<int32_t>(format_.format.channels); }
  std::string_view GetClassName() const override { return "qvxJpegXrFileImage"; }
  std::string_view GetFileTypeName() const override { return "JPEG XR Image"; }
  // 8 to 16 bits, 1 to 3 channels, rows aligned to 4: BGR, then RGB, then grey.
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  // Pixels reach a destination of another format converted to it. Where the declared size
  // exceeds the stream's, the rest is black.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  // Only the clipped source rectangle is decoded, then scaled once.
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // CompressionType is "JPEG XR".
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  // Estimated on a thumbnail of at most 128 pixels a side.
  qvxColor CalculateBackground(const qvxOptions& options) override;

  // Where the stream starts in the file that holds it.
  int64_t GetStartOffset() const { return start_offset_; }

 private:
  // The clipped rectangle, decoded in the image's own format; black where the stream ends.
  std::unique_ptr<qvxRawBufferImage> Decode(qvxRect rect, const char* operation);
  // The "wavelength" option: colours the pixels when it is set and the destination has three
  // channels. A grey image gets three channels first. Returns what is to be drawn.
  qvxRawBufferImage& ApplyWavelength(std::unique_ptr<qvxRawBufferImage>& pixels,
                                     std::unique_ptr<qvxRawBufferImage>& coloured,
                                     const qvxWritableImage& destination, const qvxOptions& options,
                                     bool widen_grey);

  int64_t start_offset_ = 0;
  qvxSize stream_size_;
  qvxJpegXrFormat format_{};
};
