// An image whose uncompressed rows stay in a file and are read on demand, one source row per
// destination row, while a region is drawn: uncompressed TIFF strips and tiles, layer files,
// raw tile columns, and the pixels of bitmap files. The pixels start at the first byte of the
// file object; a caller whose pixels lie inside a larger file hands over a file region.

#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "image/file_image.h"
#include "image/raw_image.h"

class qvxRawFileImage : public qvxFileImage, public qvxRawImage {
 public:
  // A negative height means the file stores the bottom row first.
  qvxRawFileImage(std::unique_ptr<qvxFile> file, qvxSize size, const qvxPixelFormat& format);
  ~qvxRawFileImage() override = default;

  // Closes, then takes the file and the layout. A width below 1 is code 8 with
  // "ClassName::Init"; a height of 0 is accepted.
  void Init(std::unique_ptr<qvxFile> file, qvxSize size, const qvxPixelFormat& format);

  uint64_t GetDataSize() const override { return data_size_; }
  std::string_view GetClassName() const override { return "qvxRawFileImage"; }
  std::string_view GetFileTypeName() const override { return "Raw"; }
  std::string GetFilename() const override { return qvxFileImage::GetFilename(); }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;

  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  // Nearest-neighbour sampling straight from the file: one seek and one read per destination
  // row, of the source rectangle's width.
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  // The glass of a raw file is taken as black; no pixel is read.
  qvxColor CalculateBackground(const qvxOptions& options) override;
  // Releases the file and returns to the uninitialised state; size, format, metadata and
  // child images stay.
  void Close() override;

  // A raw file image takes no pixels.
  using qvxWritableImage::Paste;
  void Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) override;

  bool IsBottomUp() const { return bottom_up_; }
  // Only the first `bytes` of the file are there (a file cut short): rows beyond them fail with
  // code 4 when they are asked for, as rows beyond the file's end do, without being read.
  void LimitData(int64_t bytes) { data_limit_ = bytes; }

 protected:
  // For subclasses that read their layout before calling Init.
  qvxRawFileImage() = default;

 private:
  bool bottom_up_ = false;
  int64_t data_limit_ = INT64_MAX;
};
