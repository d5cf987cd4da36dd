// TIFF fixtures written and decoded by libtiff, the reference the reader is compared with.

#pragma once

#include <cstdint>
#include <string>

#include "support/picture.h"

struct TiffLayout {
  bool big_tiff = false;
  bool big_endian = false;
  uint32_t rows_per_strip = 0;  // strips of this many rows; 0 with tiles
  uint32_t tile_width = 0;      // tiles when not 0 (multiples of 16)
  uint32_t tile_height = 0;
  uint16_t compression = 1;  // TIFF codes: 1 none, 5 LZW
  uint16_t predictor = 1;    // 2: horizontal differencing
};

// Grey or RGB pictures, 8 bits per sample.
void WriteTiffFixture(const std::string& path, const Picture& picture, const TiffLayout& layout);
// The first directory as libtiff's RGBA interface decodes it, top row first, as RGB.
Picture ReadTiffWithLibtiff(const std::string& path);
// A path in the temporary folder, unique to this process.
std::string TemporaryPath(const std::string& name);
