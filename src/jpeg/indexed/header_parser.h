// Reads the header of a baseline JPEG stream (T.81 B.2) into a qvxJpegFrameInfo: SOF0, DHT, DQT,
// DRI and the first SOS. Segments are stepped over by their lengths, so that bytes inside an APPn
// (an embedded thumbnail, say) are never taken for markers, and fill bytes before a marker are
// allowed. Everything else a baseline 8-bit stream of one or three components would not hold is
// refused with 1025 and a short text.

#pragma once

#include <cstdint>
#include <span>

#include "jpeg/indexed/frame_info.h"

class qvxJpegHeaderParser {
 public:
  // The frame's width and height are kept where SOF0 gives 0 (a height defined later by DNL).
  qvxJpegHeaderParser(qvxJpegFrameInfo& frame, std::span<const uint8_t> header)
      : frame_(frame), header_(header) {}

  void Parse();

 private:
  void ReadFrameHeader(std::span<const uint8_t> payload);
  void ReadHuffmanTables(std::span<const uint8_t> payload);
  void ReadQuantisationTables(std::span<const uint8_t> payload);
  void ReadRestartInterval(std::span<const uint8_t> payload);
  void ReadScanHeader(std::span<const uint8_t> payload);
  void CheckComplete() const;

  qvxJpegFrameInfo& frame_;
  std::span<const uint8_t> header_;
  bool frame_seen_ = false;
};

// Fails with 1025 and the text as info.
[[noreturn]] void qvxThrowJpegError(const char* text);
