/*
 * Shows a TIFF file through the image of its first directory, held in inner_. OpenFirstDirectory
 * builds that image, and the pixel and format methods reach it through Inner, which throws once
 * Close has dropped it. Paste rewrites the file and opens it again, so later calls answer from
 * what was written.
 */
#include "formats/tiff/tiff_image.h"

#include "formats/tiff/tiff_reader.h"
#include "formats/tiff/tiff_writer.h"
#include "image/file_types.h"
#include "image/image_exception.h"
#include "image/property_keys.h"

qvxTiffImage::qvxTiffImage(std::unique_ptr<qvxFile> file) {
  SetFile(std::move(file));
  OpenFirstDirectory();
}

qvxTiffImage::~qvxTiffImage() { inner_.reset(); }

void qvxTiffImage::OpenFirstDirectory() {
  qvxTiffReader reader(*file_);
  data_size_ = static_cast<uint64_t>(reader.GetFileSize());
  reader.ReadNextIFD();
  // With true, an unsupported compression throws instead of giving null, so inner_ can be
  // dereferenced on the next line.
  inner_ = reader.CreateImage(true);
  SetPixelSize(inner_->GetPixelSize());
  SetInitialised();
}

qvxImage& qvxTiffImage::Inner(std::string_view operation) const {
  CheckInitialised(operation);
  // Close leaves the initialised flag set, so the check above passes on a closed image and this
  // one has to catch it.
  if (!inner_) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxTiffImage::" + std::string(operation));
  }
  return *inner_;
}

int32_t qvxTiffImage::GetNoChannels() const { return Inner("GetNoChannels").GetNoChannels(); }

qvxPixelFormatRanges qvxTiffImage::GetCompatiblePixelFormats() const {
  return Inner("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxTiffImage::GetPixelFormat() const {
  return Inner("GetPixelFormat").GetPixelFormat();
}

int32_t qvxTiffImage::GetBitsPerChannel() const {
  return Inner("GetBitsPerChannel").GetBitsPerChannel();
}

void qvxTiffImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  Inner("ConvertTo").ConvertTo(destination, options);
}

void qvxTiffImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                     qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  Inner("ScaleFromROIToROI").ScaleFromROIToROI(destination, source, destination_rect, options);
}

void qvxTiffImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  Inner("Resize").Resize(destination, options);
}

qvxVariant qvxTiffImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  CheckInitialised("GetMetadata");
  if (key == qvxImageKey::kFormat) return qvxVariant("Tagged Image File Format (tiff)");
  if (inner_) {
    qvxVariant value = inner_->GetMetadata(key, options);
    if (value.HasValue()) return value;
  }
  return qvxImage::GetMetadata(key, options);
}

void qvxTiffImage::Close() { inner_.reset(); }

void qvxTiffImage::Paste(qvxImage& source, qvxRect, const qvxOptions&) {
  // The source is read whole before the file is written, so it may be this image itself.
  qvxWriteRgbTiff(*file_, source);
  CopyPhysicalBounds(source);
  // The old inner image describes the file's former layout. If reopening throws, inner_ stays null
  // and forwarded calls fail in Inner rather than read at outdated offsets.
  inner_.reset();
  // What was written is what the image shows from now on.
  const qvxRect bounds = physical_bounds_;
  // Bounds and wavelength are held in locals across the reopening and put back after it, so
  // nothing it does to either field lasts.
  const float wavelength = wavelength_;
  OpenFirstDirectory();
  physical_bounds_ = bounds;
  wavelength_ = wavelength;
}

std::unique_ptr<qvxImage> qvxOpenTiffFile(std::unique_ptr<qvxFile> file) {
  return std::make_unique<qvxTiffImage>(std::move(file));
}
