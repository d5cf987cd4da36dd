#include "jpeg/images/jpeg_tile.h"

qvxJpegTile::qvxJpegTile(qvxJpegFileImage* template_image, qvxFileRegion* region)
    : template_(template_image), region_(region) {
  SetInitialised();
}

qvxJpegTile::qvxJpegTile(qvxJpegFileImage* template_image, std::unique_ptr<qvxFileRegion> region)
    : template_(template_image), owned_region_(std::move(region)), region_(owned_region_.get()) {
  SetInitialised();
}

uint64_t qvxJpegTile::GetDataSize() const {
  return static_cast<uint64_t>(std::max<int64_t>(region_->GetLength(), 0));
}

std::unique_ptr<qvxJpegFileImage> qvxJpegTile::Temporary() const {
  // A snapshot under the template's lock: the template may be reading its header meanwhile.
  const qvxJpegInfo info = template_->GetInfo();
  auto image = std::make_unique<qvxJpegFileImage>(region_->Clone(), info);
  image->SetWavelength(template_->GetWavelength());
  image->ShareRecords(template_->TileRecords(), this);
  return image;
}

void qvxJpegTile::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  Temporary()->ConvertTo(destination, options);
}

void qvxJpegTile::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                    qvxRect destination_rect, const qvxOptions& options) {
  Temporary()->ScaleFromROIToROI(destination, source, destination_rect, options);
}

// The tiles go first (the base's destructor), the template they share after them.
qvxTiledJpegImage::~qvxTiledJpegImage() { Close(); }
