// A case view: separately scanned images of one slide, each with its own position, size,
// resolution and focal planes, shown as one image that covers them all at the resolution of the
// finest. Images are placed by their physical bounds; where nothing was scanned the view shows its
// background colour. The view also translates the options that name focal planes and channels
// into the form its images understand.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/composite/case_view_cells.h"
#include "image/zstack_image.h"

// One image of a case view and where it lies, in nanometres.
struct qvxPlacedImage {
  std::unique_ptr<qvxImage> image;
  qvxRect bounds;
};

class qvxSparseImage : public qvxZStackImage {
 public:
  qvxSparseImage() = default;
  // Each image placed at its own physical bounds; see BuildCaseView.
  explicit qvxSparseImage(std::vector<std::unique_ptr<qvxImage>> images);
  ~qvxSparseImage() override;

  // Takes the records and initialises the view. No record, or a record without an image, fails
  // with code 8; so does a record without physical extent ("all images in a case view must
  // contain physical size data").
  void BuildCaseView(std::vector<qvxPlacedImage> records);
  // The options with "zindex" turned into "physicalz" and numbered channel options
  // ("subimage%d", "subimagewavelength%d") turned into the name forms.
  qvxOptions TranslateOptions(const qvxOptions& options) const;

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return "qvxSparseImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  // The whole view into the whole destination.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Deletes the images; size, bounds and names stay.
  void Close() override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  // The median of the images' own background colours.
  qvxColor CalculateBackground(const qvxOptions& options) override;

  const std::vector<std::string>& GetSubImageNames() const { return names_; }
  const qvxCaseViewCells& GetCells() const { return cells_; }

 protected:
  // Whether the image writes every pixel of `destination` when drawing `source` there; the view
  // then leaves that rectangle to it rather than clearing it first. A view over images that draw
  // only part of what they are given (a scan mask, a missing tile) answers false, as the base
  // does for all.
  virtual bool PaintsWhole(qvxImage& image, const qvxRect& source, const qvxRect& destination);

 private:
  struct Record {
    std::unique_ptr<qvxImage> image;
    qvxRect bounds;
    double x_resolution = 0;  // nm per pixel
    double y_resolution = 0;
  };

  qvxImage& FirstImage(std::string_view operation) const;
  void CollectNames(qvxImage& image);
  // The name of channel `index` for the metadata keys that take a "SubImage" attribute.
  qvxVariant NameOf(const qvxPropertyKey& key) const;

  std::vector<Record> records_;
  qvxCaseViewCells cells_;
  double finest_x_ = 2147483647.0;
  double finest_y_ = 2147483647.0;
  float largest_lens_ = 0;
  std::vector<std::string> names_;
};
