// jxrlib behind a small interface: the pixel formats the library shows, and the decoding of a
// rectangle of a JPEG XR file held in memory into rows of one of them. Every jxrlib result is
// checked; a failure is 1045 naming the step, jxrlib's text and the file.

#pragma once

#include <array>
#include <cstdint>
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

// Decodes `rect` of the image (within its size) from the container `bytes`, into rows of
// `stride` bytes at `out` in the format's decoded layout. `operation` names the caller in
// failure texts; the stream must still have `format`'s pixel format and `size`.
void qvxDecodeJpegXr(std::span<const uint8_t> bytes, const qvxJpegXrFormat& format, qvxSize size,
                     qvxRect rect, uint8_t* out, int64_t stride, const char* operation,
                     const std::string& file_name);
