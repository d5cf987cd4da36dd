// Images held as a JPEG stream and decoded or encoded by the in-house codec: the part that the
// JPEG buffer image (a stream in memory) and the JPEG file image (a stream in a file object) share.
// It caches the stream's header, decodes regions at 1/1, 1/2, 1/4 or 1/8 through the codec's
// reduced reads, and encodes from pixels. The header is read once, under the image's lock. Each
// decode leases a codec record of its own, so several threads may decode one image at once; the
// records keep the MCU-row entries that earlier region reads found (jpeg_read_record.h).

#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <string_view>

#include "foundation/buffer.h"
#include "foundation/lock.h"
#include "image/writable_image.h"
#include "jpeg/images/jpeg_read_record.h"
#include "jpeg/zdc/codec.h"

// Tables that tiles of one grid share (TIFF JPEGTables): a stream of SOI, DQT and DHT segments
// and EOI. Tile streams that rely on them are abbreviated: they carry no tables of their own.
struct qvxJpegTables {
  qvxBuffer stream;

  // The segments between SOI and EOI.
  std::span<const uint8_t> Segments() const;
};

// A tile stream made complete: the shared tables' segments put behind its SOI.
qvxBuffer qvxCompleteJpegStream(std::span<const uint8_t> stream, const qvxJpegTables* tables,
                                const std::string& name);

class qvxJpegImage : public qvxWritableImage {
 public:
  int32_t GetNoChannels() const override;
  // 8 bits: grey alone for one channel; BGR, then RGB for three.
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override { return 8; }
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // A temporary of `size` (this image's size for {0, 0}), encoded into this image when the
  // region is finished.
  qvxRawRegion GetRawRegion(const qvxPixelFormatRanges& ranges, qvxRect rect,
                            qvxColourManager* colour_manager, qvxSize size,
                            const qvxOptions& options) override;
  using qvxWritableImage::Paste;
  // Encodes the source's pixels of the rectangle; JPEG sources are copied instead (see the
  // classes).
  void Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) override;

  // 0 reads the stream's parameters, 1 the whole image, 2, 4, 8 the reduced reads; any other
  // reduction fails with code 8.
  virtual ZdcIOType GetZdcIOType(uint32_t reduction) const = 0;
  // Reads the header once: size, channels, colour and sampling. A stream whose header nothing
  // vouched for (HasHeaderInfo) then decodes its first pixel, which reads its first scan's
  // header and data, so that a stream without them fails here rather than at every region.
  void ReadHeader() const;

  uint32_t GetQuality() const { return quality_; }
  // 0 stands for 80.
  void SetQuality(uint32_t quality) { quality_ = quality; }
  ZdcColor GetColour() const { return colour_; }
  uint32_t GetSampling() const { return sampling_; }
  const std::shared_ptr<const qvxJpegTables>& GetTables() const { return tables_; }

  // The MCU rows of the stream's frame; reads the header.
  uint32_t GetNoMCURows() const;
  // Where the entropy-coded data of MCU row i starts, from the stream's start, for i below the
  // count (a tile set's optimisation file gives them). A position alone enters a row exactly only
  // where the row begins a restart interval, so the others are left to be found by decoding, as
  // are positions that do not rise or lie outside the stream. What earlier reads found is
  // forgotten.
  void SetRowOffsets(std::span<const uint64_t> offsets);
  // Reads lease their records from `pool`, which the tiles of a grid share, rather than from the
  // image's own; `stream` tells this image's stream from the others of the pool. The pool must
  // outlive the image.
  void ShareRecords(qvxJpegRecordPool& pool, const void* stream);

 protected:
  virtual void EncodeJpeg(JPEG_PROPERTIES& record) = 0;
  // Reads with the leased record; the read's source, when it needs one, stays with the record.
  virtual void DecodeJpeg(qvxJpegReadRecord& read, uint32_t reduction) const = 0;
  // The header's facts came from outside (a tile grid's common header, a container's entry),
  // and the stream is decoded as soon as it is drawn.
  virtual bool HasHeaderInfo() const { return false; }

  // Encodes pixels of the source into this image.
  void ConvertFrom(qvxImage& source, qvxRect rect, const qvxOptions& options);
  // Empties the JPEG part: header, colour, sampling, tables.
  void Release();
  // Fails with 1025 for a negative status: "Class::operation generated a '...' error".
  void CheckZdcStatus(std::string_view operation, int32_t status) const;
  void InitRecord(JPEG_PROPERTIES& record) const;
  // A record for one decode, with the entries of the reads before it and the positions given
  // from outside.
  qvxJpegRecordLease LeaseRecord() const;
  // The stream's parameters, up to its first scan header, into the record.
  void ReadParameters(qvxJpegReadRecord& read) const;
  // Decodes the 1 x 1 region at the stream's origin; the header must have been taken.
  void DecodeFirstPixel(qvxJpegReadRecord& read) const;
  // Fills in what the header says, as a decode of the stream found it.
  void TakeHeader(const JPEG_PROPERTIES& record) const;

  uint32_t quality_ = 80;
  mutable uint32_t sampling_ = 0;
  mutable ZdcColor colour_ = ZdcColor::kOther;
  std::shared_ptr<const qvxJpegTables> tables_;
  mutable qvxCriticalSection lock_;
  mutable std::atomic<bool> header_read_{false};
  mutable std::atomic<uint32_t> mcu_rows_{0};
  mutable qvxJpegRecordPool records_;
  qvxJpegRecordPool* shared_records_ = nullptr;
  const void* shared_stream_ = nullptr;
};

// A checked cast: 1031 "attempt to cast between %s and %s" when the image is of another class.
class qvxJpegBufferImage;
class qvxJpegFileImage;
qvxJpegBufferImage& AsJpegBufferImage(qvxImage& image);
qvxJpegFileImage& AsJpegFileImage(qvxImage& image);
