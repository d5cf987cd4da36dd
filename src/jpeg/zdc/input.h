// The codec's buffered view of its byte source: bytes and words for the marker segments, the
// marker search, and refills for the entropy decoder's bit reader. A source in memory is read in
// place; any other is read in chunks, never past its size.

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jpeg/zdc/byte_source.h"
#include "jpeg/zdc/status.h"
#include "kit/jpeg/bit_reader.h"

class ZdcInput {
 public:
  // Reading starts at `position`. The end of a file's data is a file error, the end of a memory
  // stream a data error.
  void Open(ZdcByteSource* source, uint64_t position, bool file);
  void Close() { source_ = nullptr; }
  bool IsOpen() const { return source_ != nullptr; }

  uint64_t Position() const { return base_ + static_cast<uint64_t>(next_ - start_); }
  uint64_t PositionOf(const uint8_t* byte) const {
    return base_ + static_cast<uint64_t>(byte - start_);
  }
  uint64_t Size() const { return source_ ? source_->Size() : 0; }
  // False for a position past the end or a failed read.
  bool Seek(uint64_t position);
  // A read of the medium failed (as opposed to the data ending).
  bool Failed() const { return failed_; }
  // The status of data that ended, or of a medium that failed.
  ZdcStatus EndStatus() const {
    return failed_ || file_ ? ZdcStatus::kFileError : ZdcStatus::kDataError;
  }

  ZdcStatus Byte(uint8_t& value);
  ZdcStatus Word(uint16_t& value);
  ZdcStatus Read(std::span<uint8_t> out);
  ZdcStatus Skip(uint64_t count);
  // The next marker code: skips to a 0xFF followed by a byte that is neither 0x00 nor 0xFF.
  ZdcStatus FindMarker(int& code);

  // Lends the unread bytes to a bit reader, and takes back what it left.
  void Lend(kit::jpeg::BitReader& reader);
  void TakeBack(const kit::jpeg::BitReader& reader) {
    next_ = reader.next;
    end_ = reader.end;
  }

 private:
  static bool More(void* context, const uint8_t* keep, const uint8_t** next, const uint8_t** end);
  // Keeps the bytes from `keep` on and appends what the source has next.
  bool Refill(const uint8_t* keep);

  ZdcByteSource* source_ = nullptr;
  bool contiguous_ = false;
  bool file_ = false;
  std::vector<uint8_t> buffer_;
  const uint8_t* start_ = nullptr;  // Byte at source offset base_.
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t base_ = 0;
  bool failed_ = false;
};
