// A JPEG stream in memory: the form in which regions and associated images leave the library as
// JPEG, and the destination into which an indexed JPEG image copies a region's blocks without
// decoding them.

#pragma once

#include "image/buffer_image.h"
#include "jpeg/images/jpeg_image.h"

class qvxJpegBufferImage : public qvxJpegImage, public qvxBufferImage {
 public:
  // Empty and uninitialised.
  qvxJpegBufferImage() = default;
  // The whole source, encoded (or copied, for a JPEG source).
  qvxJpegBufferImage(qvxImage& source, const qvxOptions& options);
  ~qvxJpegBufferImage() override;

  std::string_view GetClassName() const override { return "qvxJpegBufferImage"; }
  uint64_t GetDataSize() const override { return buffer_.GetSize(); }
  // Three while the image is an empty destination: it encodes in colour what is drawn into it.
  int32_t GetNoChannels() const override;
  void Close() override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  using qvxJpegImage::Paste;
  void Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) override;
  ZdcIOType GetZdcIOType(uint32_t reduction) const override;

  // Takes the stream over. A size of {0, 0} reads it from the stream's header.
  void SetJpegStream(qvxBuffer&& stream, qvxSize size);
  // Gives the stream up; the image is left empty.
  qvxBuffer TakeJpegStream();
  // An empty image of the size, ready to receive a stream or pixels.
  void Prepare(qvxSize size);

 protected:
  void EncodeJpeg(JPEG_PROPERTIES& record) override;
  void DecodeJpeg(qvxJpegReadRecord& read, uint32_t reduction) const override;
};
