// Windows bitmaps of one kind, uncompressed 24-bit pixels with the 40-byte information header:
// read with the pixel rows left in the file (the raw file image reads them on demand), and
// written top-down from any image.

#pragma once

#include <memory>
#include <string_view>

#include "formats/plain/raw_file_image.h"

class qvxBmpFileImage : public qvxRawFileImage {
 public:
  // Takes the file. With `read_existing` the headers are read (anything but "BM", one plane,
  // 24 bits and no compression is 1037 naming the file) and the image is initialised. Without,
  // the image gets the size; a size with no zero side is initialised at once and its headers
  // are written, while {0, 0} waits for Paste.
  qvxBmpFileImage(std::unique_ptr<qvxFile> file, bool read_existing, qvxSize size);
  ~qvxBmpFileImage() override;

  std::string_view GetClassName() const override { return "qvxBmpFileImage"; }
  std::string_view GetFileTypeName() const override { return "Windows Bitmap"; }
  // Releases the pixels and the bitmap's file.
  void Close() override;

  using qvxRawFileImage::Paste;
  // Writes the whole source as a top-down 24-bit bitmap into the file, cut after the last row,
  // and shows the written pixels from then on.
  void Paste(qvxImage& source, const qvxOptions& options) override;

 private:
  void ReadHeaders(std::unique_ptr<qvxFile> file);
  // The pixel rows of the bitmap's file from the header's end, top-down.
  void MapWrittenPixels();
  void WriteHeaders(qvxFileAccessor& accessor) const;

  std::unique_ptr<qvxFile> bitmap_file_;
};
