// Leica SCN slides: a TIFF file whose directories are the pyramid levels and channel planes of
// several scanned images, tied together by the XML description in the first directory. The
// regions become pyramids per channel, fluorescence channels are coloured by their emission
// wavelength, and the regions of one wavelength are placed together in one case view; the
// image shows one case view per wavelength. The low-magnification overview becomes
// "SlideImage", the label "LabelImage".

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/composite/multispectral_image.h"
#include "image/file_image.h"

class qvxScnDescription;

// Keys of the scanner's own group.
struct qvxScnImageKey {
  static inline const qvxPropertyKey kSoftwareVersion{"qvxScnImage", "SoftwareVersion"};
  static inline const qvxPropertyKey kOCR{"qvxScnImage", "OCR"};
  static inline const qvxPropertyKey kCollectionNumber{"qvxScnImage", "CollectionNumber"};
};

class qvxScnImage : public qvxFileImage, public qvxMultiSpectralImage {
 public:
  qvxScnImage() = default;
  ~qvxScnImage() override;

  // Reads the slide from the file, which the image then owns. Fails with code 6 "No images
  // found in SCN file" when nothing can be shown, with 1028 for an unsupported compression and
  // with the TIFF reader's errors.
  void LoadScnFile(std::unique_ptr<qvxFile> file);

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override { return qvxFileImage::GetDataSize(); }
  std::string_view GetClassName() const override { return "qvxScnImage"; }
  std::string_view GetFileTypeName() const override { return "Leica Scan"; }
  std::string GetFilename() const override { return qvxFileImage::GetFilename(); }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  // The deepest of the case views, at least 8.
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Deletes the case views; the file stays.
  void Close() override;
  qvxImage* SubImage(const qvxPropertyKey& key) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;

 private:
  using ImageList = std::vector<std::unique_ptr<qvxImage>>;
  struct Walk;

  void ReadImageElement(qvxScnDescription& description, Walk& walk);
  void TakeRegionPlane(qvxScnDescription& description, Walk& walk, std::unique_ptr<qvxImage> image,
                       float objective);
  void BuildCaseViews(ImageList views);
  void StoreSlideValues(const qvxScnDescription& description);
  void AttachOverviewAndLabel(ImageList overviews, std::unique_ptr<qvxImage> label);
  qvxImage& FirstSubImage(std::string_view operation) const;
};

// The factory's opener for "scn" files.
std::unique_ptr<qvxImage> qvxOpenScnFile(std::unique_ptr<qvxFile> file);
