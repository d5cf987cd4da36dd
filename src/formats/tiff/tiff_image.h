// Plain TIFF and BigTIFF files: the image of the first directory, to which nearly every
// operation is forwarded. Pasting an image into it writes the file anew as uncompressed RGB.

#pragma once

#include <memory>
#include <string_view>

#include "image/file_image.h"
#include "image/writable_image.h"

class qvxTiffImage : public qvxFileImage, public qvxWritableImage {
 public:
  // Takes the file and reads its first directory; further directories are not read.
  explicit qvxTiffImage(std::unique_ptr<qvxFile> file);
  ~qvxTiffImage() override;

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override { return data_size_; }
  std::string_view GetClassName() const override { return "qvxTiffImage"; }
  std::string_view GetFileTypeName() const override { return "Tagged Image File Format"; }
  std::string GetFilename() const override { return qvxFileImage::GetFilename(); }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  // Format is this class's own; other keys are the inner image's, else this image's stored and
  // computed ones (Title among them).
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Drops the inner image; the file and the child images stay, and so does the initialised
  // flag. Operations that forward then fail with 1029.
  void Close() override;

  using qvxWritableImage::Paste;
  // Writes the whole source into the file (the rectangle is not used), then shows the file as
  // written.
  void Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) override;

 private:
  void OpenFirstDirectory();
  qvxImage& Inner(std::string_view operation) const;

  std::unique_ptr<qvxImage> inner_;
};
