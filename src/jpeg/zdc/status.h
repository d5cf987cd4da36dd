// The codec's status codes and their texts, and its version record. Every entry point of the codec
// returns one of these; none throws.

#pragma once

#include <cstdint>

enum class ZdcStatus : int32_t {
  kSuccess = 0,
  kInterruptSuccess = 1,
  kRoiSuccess = 2,
  kException = -1,
  kInvalidEncoder = -2,
  kUnsupportedSubsampling = -3,
  kUnsupportedBytesPerPixel = -4,
  kMemoryError = -5,
  kBadHuffmanTable = -6,
  kBadQuantizationTable = -7,
  kInvalidProperties = -8,
  kErrorCloseFile = -9,
  kInvalidFileName = -10,
  kErrorEof = -11,
  kNotSupported = -12,
  kNotJpeg = -13,
  kErrorComp = -14,
  kErrorSof = -15,
  kErrorDnl = -16,
  kNoHuffmanTable = -17,
  kNoQuantizationTable = -18,
  kNoFrame = -19,
  kMultiplyFrame = -20,
  kDataError = -21,
  kNoImage = -22,
  kFileError = -23,
  kInternalError = -24,
  kBadRstMarker = -25,
  kThumbnailTooSmall = -26,
  kThumbnailWrongColor = -27,
  kOutputBufferTooSmall = -28,
  kUnsupportedFrame = -29,
  kCommentAccess = -30,
  kReserved = -99,
};

constexpr int32_t ToInt(ZdcStatus status) { return static_cast<int32_t>(status); }

// The text of a status; "Unknown error code" for a code without one.
const char* zdcGetErrorText(int32_t status);

struct ZdcVersion {
  int32_t major;
  int32_t minor;
  int32_t build;
  const char* library_name;
  const char* version;
  const char* internal_version;
  const char* build_date;
  const char* compiler;
};

extern const ZdcVersion kZdcVersion;
