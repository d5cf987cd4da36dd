// TIFF fixtures written and decoded by libtiff, the reference the reader is compared with.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// A directory (counted from 0) as libtiff's RGBA interface decodes it, top row first, as RGB.
Picture ReadDirectoryWithLibtiff(const std::string& path, int directory);
// The JPEG tiles of the first directory that meet the rectangle [left, right) x [top, bottom), row
// by row, each made a complete stream as libjpeg-turbo takes it: the shared JPEGTables, then the
// tile after its SOI. `columns` receives the number of tiles in a row.
std::vector<Bytes> ReadJpegTilesWithLibtiff(const std::string& path, int left, int top, int right,
                                            int bottom, int& columns);
// A path in the temporary folder, unique to this process.
std::string TemporaryPath(const std::string& name);
// The file at TemporaryPath(name), removed with this object.
struct TemporaryFile {
  explicit TemporaryFile(const std::string& name);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  std::string path;
};
