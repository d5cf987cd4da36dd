// Slide files of the scanner written from scratch: a classic little-endian TIFF whose every
// directory holds one libjpeg-turbo stream with restart markers in a single strip, the scanner's
// private tags, and the restart-marker index found by scanning the stream.

#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/jpeg_fixture.h"
#include "support/picture.h"

struct QvxiDirectory {
  Picture picture;
  float lens = 40;  // -1 the overview, -2 the map
  bool has_z = true;
  int32_t z = 0;
  bool has_offset = false;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  uint32_t nm_per_pixel = 250;
  bool indexed = true;    // tag 65426 with the restart offsets
  bool signature = true;  // tag 65428
  bool label_obscured = false;
  std::vector<std::array<int32_t, 3>> focus_points;
  std::string make = "Kestravia";
  std::string model = "Scanner 1";
  Bytes stream;  // written instead of encoding the picture, when not empty
  JpegFixtureSettings jpeg{.quality = 90, .restart_rows = 1};
};

// Writes the file; the streams are kept in `streams` (one per directory) for reference decodes.
void WriteQvxiFixture(const std::string& path, const std::vector<QvxiDirectory>& directories,
                      std::vector<Bytes>* streams = nullptr);

// A TIFF field: its type, its count and its values in little-endian order.
struct QvxiEntry {
  uint16_t type;
  uint32_t count;
  Bytes data;
};
using QvxiTags = std::map<uint16_t, QvxiEntry>;

// The tags of a level of `width` x `height` as the directory describes it (its picture aside),
// with its stream at `stream_at`, and with `restart_words` (the restart-marker index as 32-bit
// little-endian words) when the directory is indexed.
QvxiTags QvxiLevelTags(const QvxiDirectory& directory, uint32_t width, uint32_t height,
                       int channels, uint32_t stream_at, uint32_t stream_size, Bytes restart_words);
// Appends the values longer than a field, then the directory, whose link to the next one is the
// last 4 bytes and 0; `out` starts at `at` in the file. Returns where the directory begins.
uint32_t AppendQvxiDirectory(Bytes& out, uint64_t at, const QvxiTags& tags);
