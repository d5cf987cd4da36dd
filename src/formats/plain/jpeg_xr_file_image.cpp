/*
 * Serves a JPEG XR stream as an image by decoding it afresh for each request. InitExisting reads
 * the header once and stores the stream's format and size, and the drawing methods depend on both.
 * ConvertTo and ScaleFromROIToROI pass a rectangle to Decode, send the resulting buffer through
 * ApplyWavelength and draw what that returns; Resize is a scale of the whole image. The declared
 * size may differ from the stream's: callers see the declared one, while Decode clips to the
 * stream's.
 */
#include "formats/plain/jpeg_xr_file_image.h"

#include "formats/plain/jpeg_xr_header.h"
#include "foundation/buffer.h"
#include "foundation/format.h"
#include "image/composite/thumbnail_background.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

qvxJpegXrFileImage::qvxJpegXrFileImage(std::unique_ptr<qvxFileRegion> region, qvxSize size) {
  // Read before the move in the next line, which leaves `region` null.
  start_offset_ = region->GetOffset();
  InitExisting(std::move(region), size);
}

void qvxJpegXrFileImage::InitExisting(std::unique_ptr<qvxFile> file, qvxSize size) {
  Close();
  SetFile(std::move(file));
  const std::string name = GetFilename();
  qvxFileAccessor accessor = file_->OpenRead();
  const int64_t data_size = accessor.GetSize();
  const qvxJpegXrHeader header = qvxReadJpegXrHeader(accessor, data_size, name);
  const std::optional<qvxJpegXrFormat> format = qvxFindJpegXrFormat(header.pixel_format);
  // Thrown before SetInitialised, so a stream of an unsupported format does not get as far as
  // being marked usable here.
  if (!format) {
    throw qvxImageException(
        qvxImageErrorCode::kUnsupportedFile,
        qvxFormat("JPEG XR file '%s': pixel format not supported", name.c_str()));
  }
  format_ = *format;
  // The casts lose nothing: the header reader refuses a width or height of 0 or above 0x7FFFFFFF.
  stream_size_ = {static_cast<int32_t>(header.width), static_cast<int32_t>(header.height)};
  // Only {0, 0} selects the stream's size; with one side zero, `size` is taken as given. A 256 x
  // 256 tile around a 200 x 256 stream keeps 256 here and 200 in stream_size_.
  SetPixelSize(size.width == 0 && size.height == 0 ? stream_size_ : size);
  SetDataSize(static_cast<uint64_t>(data_size));
  SetInitialised();
}

qvxPixelFormatRanges qvxJpegXrFileImage::GetCompatiblePixelFormats() const {
  auto range = [](uint32_t order) {
    return qvxPixelFormatRange{{8, 1, qvxPacking::kWholeBytes, 4, order},
                               {16, 3, qvxPacking::kWholeBytes, 4, order}};
  };
  return {range(qvxChannelOrder::kBgr), range(qvxChannelOrder::kRgb),
          range(qvxChannelOrder::kGrey)};
}

qvxPixelFormat qvxJpegXrFileImage::GetPixelFormat() const {
  // Until InitExisting has run, format_ holds only zeroes and describes no pixels.
  CheckInitialised("GetPixelFormat");
  return format_.format;
}

int32_t qvxJpegXrFileImage::GetBitsPerChannel() const {
  CheckInitialised("GetBitsPerChannel");
  return static_cast<int32_t>(format_.format.bits_per_channel);
}

// The buffer has the size of `rect`, not of the part that can be decoded. With a stream 200 wide
// and a rect from x = 100 to 300, the buffer is 200 wide, `decodable` runs from 100 to 200, and
// the decoded pixels fill the left 100 columns.
std::unique_ptr<qvxRawBufferImage> qvxJpegXrFileImage::Decode(qvxRect rect, const char* operation) {
  const qvxSize size{static_cast<int32_t>(rect.Width()), static_cast<int32_t>(rect.Height())};
  // A declared size beyond the stream's (a TIFF tile that says more) leaves the rest black.
  const qvxRect decodable = qvxIntersect(rect, qvxRectOfSize(stream_size_));
  // A rectangle wholly outside the stream is answered without reading the file.
  if (decodable.IsEmpty()) return std::make_unique<qvxRawBufferImage>(size, format_.format);

  const std::string name = GetFilename();
  // Declared ahead of `stream`, which reads from these bytes without owning them; locals are
  // destroyed in reverse order, so the bytes outlive it.
  const qvxBuffer bytes = file_->OpenRead().ReadBuffer("JPEG XR Data");
  // The bytes are read again and may differ from those of the open.
  const qvxJpegXrHeader header = qvxReadJpegXrHeader(bytes.Bytes(), name);
  // format_ and stream_size_ date from InitExisting, and `decodable` was clipped with them.
  // Decoding other bytes by these values would break the match between rectangle, pixel layout and
  // stream.
  if (header.pixel_format != format_.stream || header.width != uint32_t(stream_size_.width) ||
      header.height != uint32_t(stream_size_.height)) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile,
                            qvxFormat("JPEG XR file '%s' has changed", name.c_str()));
  }
  // The stream is checked before its container's size allocates anything.
  qvxJpegXrStream stream(bytes.Bytes(), format_, stream_size_, operation, name);
  auto pixels = std::make_unique<qvxRawBufferImage>(size, format_.format);
  // This is {0, 0} when `rect` starts inside the stream, and moves right or down only when `rect`
  // starts left of or above it.
  const qvxPoint at{static_cast<int32_t>(decodable.left - rect.left),
                    static_cast<int32_t>(decodable.top - rect.top)};
  stream.Decode(decodable, pixels->GetPixelAddress(at), pixels->GetBytesPerLine());
  return pixels;
}

// The result refers to the buffer owned by `pixels` or by `coloured`, so the caller must keep both
// alive until it has drawn. That is why `coloured` is handed in rather than being a local here.
qvxRawBufferImage& qvxJpegXrFileImage::ApplyWavelength(std::unique_ptr<qvxRawBufferImage>& pixels,
                                                       std::unique_ptr<qvxRawBufferImage>& coloured,
                                                       const qvxWritableImage& destination,
                                                       const qvxOptions& options, bool widen_grey) {
  // Without the option, the image's own wavelength_ decides.
  const qvxVariant wavelength = options.Get("wavelength", qvxVariant(wavelength_));
  if (!wavelength.ToBool() || destination.GetNoChannels() != 3) return *pixels;
  qvxRawBufferImage* target = pixels.get();
  if (pixels->GetNoChannels() == 1) {
    if (!widen_grey) return *pixels;
    // Copying the format keeps the bit depth, so 16-bit grey becomes 48-bit colour. The order
    // follows an RGB destination; for another order it is BGR.
    qvxPixelFormat format = pixels->GetPixelFormat();
    format.channels = 3;
    const uint32_t order = destination.GetPixelFormat().channel_order;
    format.channel_order = order == qvxChannelOrder::kRgb ? order : qvxChannelOrder::kBgr;
    coloured = std::make_unique<qvxRawBufferImage>(pixels->GetPixelSize(), format);
    coloured->Paste(*pixels, pixels->GetBounds(), qvxEmptyOptions());
    target = coloured.get();
  }
  target->ColourByWavelength(wavelength.ToFloat(), wavelength_, target->GetBounds());
  return *target;
}

void qvxJpegXrFileImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  std::unique_ptr<qvxRawBufferImage> pixels = Decode(GetBounds(), "ConvertTo");
  std::unique_ptr<qvxRawBufferImage> coloured;
  // Grey pixels are coloured once they are in the destination's three channels.
  qvxRawBufferImage& drawn = ApplyWavelength(pixels, coloured, destination, options, true);
  // Paste gets empty options, so the caller's options take effect only through ApplyWavelength.
  destination.Paste(drawn, qvxEmptyOptions());
  destination.CopyPhysicalBounds(*this);
}

void qvxJpegXrFileImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                           qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  // Both rectangles are this method's own copies and are adjusted together, so that a clipped
  // source still matches its part of the destination. This must come before Decode, which sizes
  // its buffer by `source`.
  MapRectToRect(source, GetBounds(), destination_rect, destination.GetBounds());
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  std::unique_ptr<qvxRawBufferImage> pixels = Decode(source, "ScaleFromROIToROI");
  std::unique_ptr<qvxRawBufferImage> coloured;
  qvxRawBufferImage& drawn = ApplyWavelength(pixels, coloured, destination, options, true);
  // The source is now the whole buffer, since its first pixel is the corner of `source`: image
  // columns 100 to 300 are columns 0 to 200 here.
  drawn.ScaleFromROIToROI(destination, drawn.GetBounds(), destination_rect, options);
}

qvxVariant qvxJpegXrFileImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kCompressionType) return qvxVariant("JPEG XR");
  return qvxImage::GetMetadata(key, options);
}

void qvxJpegXrFileImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}

qvxColor qvxJpegXrFileImage::CalculateBackground(const qvxOptions& options) {
  return qvxThumbnailBackground(*this, options);
}

std::unique_ptr<qvxImage> qvxOpenJpegXrFile(std::unique_ptr<qvxFile> file) {
  auto image = std::make_unique<qvxJpegXrFileImage>();
  // No size is passed, so a stand-alone file is shown at the stream's own size. If the header is
  // refused, the exception leaves here and the image is freed.
  image->InitExisting(std::move(file));
  return image;
}
