// A JPEG stream in a file object, from its start: a plain JPEG file, a tile of a tiled slide or a
// strip of a slide file (a file region). Every byte is read through the file object.

#pragma once

#include <memory>
#include <mutex>

#include "image/file_image.h"
#include "jpeg/images/jpeg_image.h"

class qvxRstMarkerIndex;

// What a tile grid knows of all its tiles, so that a tile need not read its header.
struct qvxJpegInfo {
  int32_t width = 0;
  int32_t height = 0;
  std::shared_ptr<const qvxJpegTables> tables;  // Shared; none for complete streams.
  ZdcColor colour = ZdcColor::kOther;
  uint32_t sampling = 0;
  bool header_known = false;
};

class qvxJpegFileImage : public qvxFileImage, public qvxJpegImage {
 public:
  // Without information the header is read on first use.
  explicit qvxJpegFileImage(std::unique_ptr<qvxFile> file);
  qvxJpegFileImage(std::unique_ptr<qvxFile> file, const qvxJpegInfo& info);
  ~qvxJpegFileImage() override;

  std::string_view GetClassName() const override { return "qvxJpegFileImage"; }
  std::string_view GetFileTypeName() const override { return "JPEG Image"; }
  uint64_t GetDataSize() const override { return qvxFileImage::GetDataSize(); }
  std::string GetFilename() const override { return qvxFileImage::GetFilename(); }
  void Close() override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  using qvxJpegImage::Paste;
  void Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) override;
  ZdcIOType GetZdcIOType(uint32_t reduction) const override;

  void InitFromInfo(std::unique_ptr<qvxFile> file, const qvxJpegInfo& info);
  // Restart-interval offsets of the stream, which a region read then starts from.
  void SetIndex(std::unique_ptr<qvxRstMarkerIndex> index);
  // What tiles that share this image's header are built with, taken under its lock, so that
  // another thread may be reading the header meanwhile.
  qvxJpegInfo GetInfo() const;
  // The stream's bytes, made complete when it relies on shared tables.
  qvxBuffer ReadStream(const std::string& name) const;
  // The records that the tiles built with this image's header share.
  qvxJpegRecordPool& TileRecords() const { return tile_records_; }

 protected:
  void EncodeJpeg(JPEG_PROPERTIES& record) override;
  void DecodeJpeg(qvxJpegReadRecord& read, uint32_t reduction) const override;
  bool HasHeaderInfo() const override { return header_known_; }

 private:
  // 1029 for an image whose file was closed.
  void RequireFile(std::string_view operation) const;
  // The whole stream of a tile or strip, read once for its header and kept for the decode that
  // follows, so that drawing a tile costs one read of its file (one request when it is remote);
  // `keep` is false for that decode, which lets it go, so that the many tiles of a slide hold no
  // bytes between draws. Null when the stream is read through the file as the codec goes: an
  // indexed strip, whose regions need only some restart intervals, or a stream too long to keep.
  std::shared_ptr<const qvxBuffer> WholeStream(bool keep) const;

  bool header_known_ = false;
  std::unique_ptr<qvxRstMarkerIndex> index_;
  mutable std::mutex whole_stream_lock_;
  mutable std::shared_ptr<const qvxBuffer> whole_stream_;
  mutable qvxJpegRecordPool tile_records_;
};

// The factory's opener for "jpg" and "jpeg" files.
std::unique_ptr<qvxImage> qvxOpenJpegFile(std::unique_ptr<qvxFile> file);
