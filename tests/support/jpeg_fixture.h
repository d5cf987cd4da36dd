// JPEG streams written and decoded by libjpeg-turbo: the pixels of the JPEG-based slide fixtures
// and the reference their regions are compared with.

#pragma once

#include <cstdint>
#include <vector>

#include "support/picture.h"

struct JpegFixtureSettings {
  int quality = 90;
  int restart_rows = 0;   // a restart marker after every this many MCU rows; 0 for none
  bool subsample = true;  // 4:2:0 chroma, else 4:4:4
  int restart_mcus = 0;   // a restart marker after every this many MCUs, in place of rows
};

Bytes EncodeJpegFixture(const Picture& picture, const JpegFixtureSettings& settings = {});
// RGB (or grey) at 1/1, 1/2, 1/4 or 1/8.
Picture DecodeJpegFixture(const Bytes& stream, int scale_denominator = 1);
// From the stream's start: the first byte after the SOS segment, then the first byte after
// every restart marker.
std::vector<uint64_t> FindRestartOffsets(const Bytes& stream);

// A stream of any width, even beyond the 65,535 pixels that a frame header holds (libjpeg-turbo
// writes at most 65,500): 4:4:4, a restart marker after every MCU, made by encoding bands of the
// picture and interleaving their MCUs row by row. The frame's width field is 0 when the width
// does not fit. `decoded` receives the bands' decodes side by side.
Bytes EncodeWideJpegFixture(const Picture& picture, Picture* decoded);
