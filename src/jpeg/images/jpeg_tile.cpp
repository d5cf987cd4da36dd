#include "jpeg/images/jpeg_tile.h"

qvxJpegTile::qvxJpegTile(qvxJpegFileImage* template_image, qvxFileRegion* region)
    : template_(template_image), region_(region) {
  SetInitialised();
}

uint64_t qvxJpegTile::GetDataSize() const {
  return static_cast<uint64_t>(std::max<int64_t>(region_->GetLength(), 0));
}

std::unique_ptr<qvxJpegFileImage> qvxJpegTile::Temporary() const {
  qvxJpegInfo info;
  const qvxSize size = template_->GetPixelSize();
  info.width = size.width;
  info.height = size.height;
  info.tables = template_->GetTables();
  info.colour = template_->GetColour();
  info.sampling = template_->GetSampling();
  info.header_known = template_->IsHeaderKnown();
  auto image = std::make_unique<qvxJpegFileImage>(region_->Clone(), info);
  image->SetWavelength(template_->GetWavelength());
  return image;
}

void qvxJpegTile::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  Temporary()->ConvertTo(destination, options);
}

void qvxJpegTile::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect target,
                                    const qvxOptions& options) {
  Temporary()->ScaleFromROIToROI(destination, source, target, options);
}

// The tiles go first (the base's destructor), the template they share after them.
qvxTiledJpegImage::~qvxTiledJpegImage() { Close(); }
