/*
 * Represents one tile by a file region plus a template shared across its grid, and leaves the
 * decoding to a temporary qvxJpeg2000FileImage. Create either starts a template or joins the
 * prototype's. Each conversion works on a fresh image over a cloned region, so calls share no
 * decoding state, and the wavelength they have in common is atomic.
 */
#include "formats/plain/jpeg2000_tile.h"

#include "formats/plain/jpeg2000_file_image.h"
#include "image/raw_buffer_image.h"

std::unique_ptr<qvxJpeg2000Tile> qvxJpeg2000Tile::Create(std::unique_ptr<qvxFileRegion> region,
                                                         uint32_t compression, qvxSize size,
                                                         const qvxJpeg2000Tile* prototype) {
  std::shared_ptr<qvxJpeg2000TileTemplate> shared;
  // With a prototype, the compression and size arguments are ignored and the prototype's values
  // apply.
  if (prototype) {
    shared = prototype->GetTemplate();
  } else {
    shared = std::make_shared<qvxJpeg2000TileTemplate>();
    shared->compression = compression;
    shared->size = size;
  }
  return std::make_unique<qvxJpeg2000Tile>(std::move(shared), std::move(region));
}

qvxJpeg2000Tile::qvxJpeg2000Tile(std::shared_ptr<qvxJpeg2000TileTemplate> shared,
                                 std::unique_ptr<qvxFileRegion> region)
    : shared_(std::move(shared)), region_(std::move(region)) {
  SetPixelSize(shared_->size);
  SetInitialised();
}

qvxPixelFormatRanges qvxJpeg2000Tile::GetCompatiblePixelFormats() const {
  return qvxJpeg2000FileImage::CompatibleFormats();
}

qvxPixelFormat qvxJpeg2000Tile::GetPixelFormat() const {
  return qvxJpeg2000FileImage::ReportedFormat();
}

uint64_t qvxJpeg2000Tile::GetDataSize() const {
  return static_cast<uint64_t>(region_->GetLength());
}

std::unique_ptr<qvxJpeg2000FileImage> qvxJpeg2000Tile::MakeImage() const {
  auto image = std::make_unique<qvxJpeg2000FileImage>(region_->Clone(), shared_->compression,
                                                      GetDataSize(), shared_->size);
  // Read anew for each image, so a wavelength set on one tile takes effect at the next conversion
  // of its neighbours.
  image->SetWavelength(shared_->wavelength.load());
  return image;
}

void qvxJpeg2000Tile::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  MakeImage()->ConvertTo(destination, options);
}

void qvxJpeg2000Tile::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                        qvxRect destination_rect, const qvxOptions& options) {
  // The decoded tile lives only for this call; nothing is cached, so scaling the same tile twice
  // decodes it twice.
  qvxRawBufferImage whole;
  MakeImage()->ConvertTo(whole, options);
  whole.ScaleFromROIToROI(destination, source, destination_rect, options);
}

qvxVariant qvxJpeg2000Tile::GetMetadata(const qvxPropertyKey&, const qvxOptions&) { return {}; }

void qvxJpeg2000Tile::SetWavelength(float wavelength) {
  // The template's value is the one MakeImage hands on for the whole grid; the base class call
  // below records it on this tile alone.
  shared_->wavelength = wavelength;
  qvxImage::SetWavelength(wavelength);
}
