// One pyramid level of a scanner's slide file: a single, very large baseline JPEG stream inside
// the file, decoded region by region and never whole. The header is read on the first region,
// once, under the image's lock; after that any number of threads decode regions at once, each
// with its own decoder.

#pragma once

#include <atomic>
#include <memory>

#include "foundation/lock.h"
#include "image/file_image.h"
#include "image/writable_image.h"
#include "jpeg/indexed/frame_info.h"
#include "jpeg/indexed/jpeg_index.h"

class qvxIndexedJpegImage : public qvxFileImage {
 public:
  // The index may be null: the image then makes a whole-stream index when it reads the header.
  qvxIndexedJpegImage(std::unique_ptr<qvxFile> file, std::unique_ptr<qvxJpegIndex> index,
                      qvxSize pixel_size);
  ~qvxIndexedJpegImage() override;

  int32_t GetNoChannels() const override { return 3; }
  std::string_view GetClassName() const override { return "qvxIndexedJpegImage"; }
  // 8-bit three-channel, any row alignment: BGR, then RGB.
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override { return kDefaultPixelFormat; }
  int32_t GetBitsPerChannel() const override { return 8; }
  std::string_view GetFileTypeName() const override { return "JPEG"; }
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;

  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;

  // Reads and parses the header once; a failure leaves it unread, so the next use tries again.
  void EnsureJpegIndex();
  const qvxJpegFrameInfo& GetFrameInfo() const { return frame_; }
  qvxJpegIndex* GetIndex() const { return index_.get(); }

 private:
  std::unique_ptr<qvxJpegIndex> index_;
  qvxCriticalSection lock_;
  std::atomic<bool> header_read_{false};
  qvxJpegFrameInfo frame_;
};

// The body of a region request on an indexed stream: decodes the source rectangle (this image's
// pixels) into the destination rectangle, at the scale the two imply; a JPEG buffer image that
// asks for an MCU-aligned rectangle at full size receives the stream's own blocks instead.
void qvxDecodeRegion(qvxIndexedJpegImage& image, qvxWritableImage& destination, qvxRect source,
                     qvxRect destination_rect, const qvxOptions& options);
