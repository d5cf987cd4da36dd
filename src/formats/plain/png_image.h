// PNG pictures, shown as 8-bit RGB whatever the file holds: the file's own samples, with no gamma
// applied. Grey and palette pictures are expanded, 16-bit samples are scaled to 8 bits with
// rounding, and alpha (or a transparent colour) is composited onto black. The image keeps no
// pixels; every request decodes the whole file again from the bytes of its file object, so a
// picture that reaches the library through the host's callback or over HTTP reads as a local one
// does.

#pragma once

#include <memory>
#include <string_view>

#include "image/file_image.h"

class qvxPngImage : public qvxFileImage {
 public:
  // Takes the file and reads the header. An unreadable or damaged header is code 3 naming the
  // file, with libpng's message.
  explicit qvxPngImage(std::unique_ptr<qvxFile> file);

  int32_t GetNoChannels() const override { return 3; }
  std::string_view GetClassName() const override { return "qvxPngImage"; }
  std::string_view GetFileTypeName() const override { return "PNG Image"; }
  // Packed 8-bit RGB, then packed 8-bit BGR.
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override { return 8; }
  // The whole picture at its own size; a raw buffer of another size is remade. A file
  // that no longer reads or decodes, or whose size changed since the open, is an error (1037, or
  // the file's own code), never a partly drawn picture.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // Keeps the file: the picture is read again on every request.
  void Close() override {}
};
