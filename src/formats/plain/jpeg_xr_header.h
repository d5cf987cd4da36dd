// The container of a JPEG XR file (ITU-T T.832 annex A), read and checked by our own code before
// any byte reaches jxrlib, which trusts what it is given: the signature, the directory, the
// pixel format, the size and where the image stream lies, all within the data.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/io/file.h"

struct qvxJpegXrHeader {
  std::array<uint8_t, 16> pixel_format{};  // the format's GUID as stored (little-endian fields)
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t image_offset = 0;  // the image stream, from the start of the container
  uint64_t image_bytes = 0;
};

// Reads the container at the accessor's start, whose data end at `size` bytes. Anything that
// does not hold together is 1037 naming `name`.
qvxJpegXrHeader qvxReadJpegXrHeader(qvxFileAccessor& accessor, int64_t size,
                                    const std::string& name);
// The same over bytes in memory.
qvxJpegXrHeader qvxReadJpegXrHeader(std::span<const uint8_t> bytes, const std::string& name);
