// A level of a tiled slide stored as a grid of small JPEG streams that share one header: each tile
// is light (its bytes in the file and the grid's template image, which holds size, colour,
// sampling and the shared tables), and is decoded only when a region touches it, through a
// temporary JPEG file image over a copy of its byte range.

#pragma once

#include <memory>

#include "foundation/io/file_region.h"
#include "image/composite/tiled_image.h"
#include "jpeg/images/jpeg_file_image.h"

class qvxJpegTile : public qvxImage {
 public:
  // Neither is owned; the template must outlive the tile.
  qvxJpegTile(qvxJpegFileImage* template_image, qvxFileRegion* region);
  // The tile owns its region; the template must still outlive it.
  qvxJpegTile(qvxJpegFileImage* template_image, std::unique_ptr<qvxFileRegion> region);

  qvxSize GetPixelSize() const override { return template_->GetPixelSize(); }
  int32_t GetNoChannels() const override { return template_->GetNoChannels(); }
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return template_->GetClassName(); }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override {
    return template_->GetCompatiblePixelFormats();
  }
  qvxPixelFormat GetPixelFormat() const override { return template_->GetPixelFormat(); }
  int32_t GetBitsPerChannel() const override { return template_->GetBitsPerChannel(); }
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey&, const qvxOptions&) override { return {}; }
  // The template's, so that it reaches every tile of the grid.
  void SetWavelength(float wavelength) override { template_->SetWavelength(wavelength); }
  void CheckInitialised(std::string_view, bool = true) const override {}

 private:
  std::unique_ptr<qvxJpegFileImage> Temporary() const;

  qvxJpegFileImage* template_;
  std::unique_ptr<qvxFileRegion> owned_region_;
  qvxFileRegion* region_;
};

// The grid, which owns the template that its tiles share. Without one, the template is a tile of
// the grid itself (a TIFF directory's first tile), and the grid's tiles go together.
class qvxTiledJpegImage : public qvxTiledImage {
 public:
  explicit qvxTiledJpegImage(std::unique_ptr<qvxJpegFileImage> template_image)
      : template_(std::move(template_image)) {}
  ~qvxTiledJpegImage() override;
  qvxJpegFileImage* GetTemplate() const { return template_.get(); }

 private:
  std::unique_ptr<qvxJpegFileImage> template_;
};
