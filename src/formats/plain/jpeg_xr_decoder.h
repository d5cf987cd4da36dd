// jxrlib behind a small interface: the pixel formats the library shows, and the decoding of a
// rectangle of a JPEG XR file held in memory into rows of one of them. Every jxrlib result is
// checked; a failure is 1045 naming the step, jxrlib's text and the file.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "image/geometry.h"
#include "image/pixel_format.h"

using qvxJpegXrGuid = std::array<uint8_t, 16>;

// A stream format that the library shows, and how: the format of the rows it is decoded to.
struct qvxJpegXrFormat {
  qvxJpegXrGuid stream;
  qvxJpegXrGuid decoded;  // the same unless jxrlib converts on the way
  qvxPixelFormat format;
  uint32_t stream_bytes_per_pixel = 0;
};

// The formats whose pixels a raw buffer can hold: 8- and 16-bit grey, 24-bit RGB and BGR, 48-bit
// RGB, and 32-bit BGR (its fourth byte dropped). Others, such as alpha, fixed point, floats,
// CMYK or packed formats, have none.
std::optional<qvxJpegXrFormat> qvxFindJpegXrFormat(const qvxJpegXrGuid& stream);

// jxrlib's result check: 0 passes, anything else throws 1045.
void qvxCheckJxrResult(long result, const char* operation, const std::string& file_name);

// A JPEG XR file held in memory, opened with jxrlib and checked against what its container
// says before anything is sized by it: the stream's own size and pixel format must be `size` and
// `format`'s. `operation` names the caller in failure texts. The bytes outlive the object.
class qvxJpegXrStream {
 public:
  qvxJpegXrStream(std::span<const uint8_t> bytes, const qvxJpegXrFormat& format, qvxSize size,
                  const char* operation, const std::string& file_name);
  ~qvxJpegXrStream();
  qvxJpegXrStream(const qvxJpegXrStream&) = delete;
  qvxJpegXrStream& operator=(const qvxJpegXrStream&) = delete;

  // Decodes `rect` of the image (within its size) into rows of `stride` bytes at `out`, in the
  // format's decoded layout. Once per stream.
  void Decode(qvxRect rect, uint8_t* out, int64_t stride);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
  qvxJpegXrFormat format_;
  const char* operation_;
  std::string file_name_;
};
