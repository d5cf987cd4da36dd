// TIFF files of several directories, each with its own description, as slide scanners write
// them: written by libtiff (tiles JPEG-compressed by libtiff, JPEG streams encoded by
// libjpeg-turbo or JPEG 2000 streams encoded by OpenJPEG and written raw), and read back by
// libtiff as the reference.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/picture.h"
#include "support/tiff_fixture.h"

enum class SlideCompression {
  kNone,
  kLzw,
  kJpeg,         // libtiff's codec, with shared tables
  kJpegStreams,  // complete streams from libjpeg-turbo (YCbCr, 4:2:0 when subsampled), per tile
  kJpeg2000,     // lossless OpenJPEG code streams, TIFF scheme 33005 (RGB)
  kJpegXr,       // lossless jxrlib streams of 24-bit RGB, TIFF scheme 22610
};

struct SlideDirectory {
  Picture picture;
  std::string description;  // no ImageDescription tag when empty
  uint32_t tile = 0;        // square tiles of this side (a multiple of 16); strips when 0
  uint32_t rows_per_strip = 16;
  SlideCompression compression = SlideCompression::kNone;
  bool ycbcr = true;        // JPEG: YCbCr, else RGB samples (libtiff's codec only)
  bool subsampled = false;  // YCbCr chroma halved in both directions, else at full resolution
  int quality = 70;
};

// Read back with ReadDirectoryWithLibtiff.
void WriteSlideTiff(const std::string& path, const std::vector<SlideDirectory>& directories);
