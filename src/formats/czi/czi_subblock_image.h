// One sub-block of a CZI file: a tile of one channel, focal plane, scene and pyramid level.
// Size, bounds, format and channel metadata come from its directory entry, so building one
// reads nothing; the segment is opened when pixels or their stored form are first needed, and
// an inner image over the pixel data (raw, JPEG or JPEG XR) then does the work.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "formats/czi/czi_channel_info.h"
#include "formats/czi/czi_records.h"
#include "foundation/io/file.h"
#include "foundation/io/file_region.h"
#include "image/image.h"

// Values of a directory entry's Compression.
enum class qvxCziCompression : int32_t {
  kUncompressed = 0,
  kJpeg = 1,
  kLzw = 2,
  kJpegXr = 4,
};

class qvxCziSubBlockImage : public virtual qvxImage {
 public:
  // The file stays with the CZI image. An uncompressed entry of a pixel type other than grey or
  // BGR of 8 or 16 bits fails with 1028 "Pixel type %d no supported"; so does a compression for
  // which the library has no decoder.
  qvxCziSubBlockImage(qvxFile* file, qvxCziDirectoryEntry entry, const qvxCziChannelInfo& channel,
                      int32_t image_bits_per_channel, const qvxRect& physical_bounds);
  ~qvxCziSubBlockImage() override;

  // Reads the segment's header and builds the inner image, once; safe from several threads.
  void EnsureSubBlockOpen() const;
  bool IsDeleted() const;
  // Whether drawing writes every pixel it is given: not for a deleted sub-block, nor for a
  // stream that holds fewer pixels than its entry says.
  bool PaintsWhole() const;

  // A deleted sub-block answers these from its directory entry.
  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return "qvxCziSubBlockImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  // A deleted sub-block draws nothing.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  // The option "wavelength", unless the caller gave one, is the channel's emission wavelength.
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  // On a thumbnail whose longer side is 128 pixels.
  qvxColor CalculateBackground(const qvxOptions& options) override;

 private:
  // The inner image once open; null when deleted.
  qvxImage* Inner() const;
  // The format the entry's pixel type describes, as stored uncompressed.
  qvxPixelFormat EntryFormat() const;

  qvxFile* file_;  // not owned
  qvxCziDirectoryEntry entry_;
  qvxPixelFormat pixel_format_;  // as stored, for uncompressed sub-blocks

  mutable std::mutex open_mutex_;
  mutable std::atomic<bool> open_{false};
  mutable bool deleted_ = false;
  mutable std::unique_ptr<qvxImage> inner_;
};

// The image over a sub-block's pixel data, by compression; defined beside the decoders. The
// region is the pixel data; size and format are the stored ones.
std::unique_ptr<qvxImage> qvxCreateCziPixelImage(qvxCziCompression compression,
                                                 std::unique_ptr<qvxFileRegion> region,
                                                 qvxSize size, const qvxPixelFormat& format);
// Whether qvxCreateCziPixelImage can decode the compression.
bool qvxCziCompressionSupported(int32_t compression);
