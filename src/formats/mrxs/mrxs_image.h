// Mirax MRXS slides: a small ".mrxs" file beside a folder holding the "Slidedat.ini" key file,
// an index file and data files. The slide is a pyramid of zoom levels, each stitched from camera
// images placed by their own positions; a fluorescence slide shows its three stored channels in
// the colours of its filter sets. The thumbnail and label become "SlideImage" and "LabelImage".

#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "formats/mrxs/slide_data.h"
#include "image/file_image.h"
#include "image/geometry.h"

class qvxMrxsImage : public qvxFileImage {
 public:
  // Takes the file and opens the slide; every failure leaves the constructor.
  explicit qvxMrxsImage(std::unique_ptr<qvxFile> file);
  ~qvxMrxsImage() override;

  void LoadMrxsFile(std::unique_ptr<qvxFile> file);
  // The thumbnail with the label below it, scaled to the thumbnail's width.
  static std::unique_ptr<qvxImage> CombineSlideImage(qvxImage& label,
                                                     std::unique_ptr<qvxImage> thumbnail);

  int32_t GetNoChannels() const override;
  std::string_view GetClassName() const override { return "qvxMrxsImage"; }
  std::string_view GetFileTypeName() const override { return "Mirax"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // BackgroundColor, and every key asked with options, from the top image; others from the
  // values stored on the slide first.
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void Close() override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;

 private:
  qvxImage& Top(std::string_view operation) const;
  qvxColor GetBackground();
  // Fills the whole destination with the background colour.
  void ClearDestination(qvxWritableImage& destination, std::string_view operation);

  std::unique_ptr<qvxMrxsSlidedat> slide_data_;
  qvxImage* level0_ = nullptr;
  qvxImage* smallest_level_ = nullptr;
  std::unique_ptr<qvxImage> top_;
  // The stored JPEG images that the levels' tiles show; they outlive the levels.
  std::vector<std::unique_ptr<qvxImage>> stored_images_;
};

// Each edge multiplied by the factor, rounded half away from zero.
qvxRect qvxScaleRect(const qvxRect& rect, double factor);
