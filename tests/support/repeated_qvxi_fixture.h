// Slide files of the scanner of any size, kept cheap: one restart interval's entropy-coded bytes
// written once and repeated across the whole level, so that a ten-gigapixel file costs only its
// header, its restart-marker index (real, one entry per interval) and its directory in memory.
// Every interval decodes to the same 16-row strip, since restart markers reset the DC predictors.

#pragma once

#include <cstdint>
#include <span>

#include "support/picture.h"

class RepeatedQvxiFile {
 public:
  // A level of width x height pixels (multiples of 16 x interval_mcus and of 16): 4:2:0 at the
  // quality, every interval of `interval_mcus` MCUs holding the pixels of `strip` (its width
  // 16 x interval_mcus, its height 16). Wider than 65,535 pixels, the frame header holds 0.
  RepeatedQvxiFile(const Picture& strip, int64_t width, int64_t height, int interval_mcus,
                   int quality);

  uint64_t Size() const { return tail_at_ + tail_.size(); }
  // False past the end.
  bool Read(uint64_t offset, std::span<uint8_t> out) const;
  // The stream's entropy-coded data: from where the first interval begins to the end of the last.
  uint64_t DataBegin() const { return stream_at_ + header_.size(); }
  uint64_t DataEnd() const { return stream_at_ + stream_size_; }

 private:
  uint8_t StreamByte(uint64_t at) const;

  Bytes head_;    // TIFF header
  Bytes header_;  // JPEG header up to and including SOS
  Bytes interval_;
  uint64_t intervals_ = 0;
  uint64_t stream_at_ = 0;
  uint64_t stream_size_ = 0;
  uint64_t tail_at_ = 0;
  Bytes tail_;  // index and directory
};
