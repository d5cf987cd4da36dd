// Image sets (".qvxis"): a key file that lists slide files of one specimen, each carrying its own
// wavelength. The members are the channels of a multispectral image, which colours and combines
// them; the set's focal planes are all of its members' planes.

#pragma once

#include <memory>
#include <string_view>

#include "image/composite/multispectral_image.h"
#include "image/file_image.h"
#include "image/zstack_image.h"

class qvxImageSetImage : public qvxMultiSpectralImage, public qvxFileImage, public qvxZStackImage {
 public:
  explicit qvxImageSetImage(std::unique_ptr<qvxFile> file);
  ~qvxImageSetImage() override;

  int32_t GetNoChannels() const override;
  std::string_view GetClassName() const override { return "qvxImageSetImage"; }
  std::string_view GetFileTypeName() const override { return "Nivaxo Digital Pathology Image Set"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  // The deepest member's, at least 8.
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  // Deletes the members; the set keeps its size, bounds, planes and metadata.
  void Close() override;

 private:
  void LoadImageSetFile(std::unique_ptr<qvxFile> file);
  qvxImage& FirstMember(std::string_view operation) const;
};
