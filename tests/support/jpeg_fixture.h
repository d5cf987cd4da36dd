// JPEG streams written and decoded by libjpeg-turbo: the pixels of the JPEG-based fixtures, the
// streams that the codec's reader is tested on, and the reference that regions and our encoder's
// streams are compared with.

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/picture.h"

struct JpegFixtureSettings {
  int quality = 90;
  int restart_rows = 0;   // a restart marker after every this many MCU rows; 0 for none
  bool subsample = true;  // 4:2:0 chroma, else 4:4:4
  int restart_mcus = 0;   // a restart marker after every this many MCUs, in place of rows
  // Colour pictures' luma sampling factors, chroma staying 1 x 1; 0 leaves them to `subsample`.
  int luma_h = 0;
  int luma_v = 0;
  bool progressive = false;  // libjpeg-turbo's simple progression
  // Each component in scans of its own: sequential scans, or progressive DC and AC scans.
  bool separate_scans = false;
  bool optimise = false;     // Huffman tables of the stream's own, not the standard ones
  bool rgb_samples = false;  // colour kept as RGB, not YCbCr, every component at full resolution
  // Four-channel pictures hold CMYK samples: stored as YCCK (with `subsample`, the first and
  // fourth component 2 x 2), else as CMYK. Both carry libjpeg-turbo's Adobe segment.
  bool ycck = false;
};

// Grey pictures become one-component streams, four-channel ones CMYK or YCCK, two-channel ones
// streams of no colour space; the transform is the accurate one.
Bytes EncodeJpegFixture(const Picture& picture, const JpegFixtureSettings& settings = {});

struct JpegFixtureDecoding {
  int scale_denominator = 1;      // 1, 2, 4 or 8
  bool fancy_upsampling = false;  // false: box up-sampling, as our decoder does it
  int left = 0;                   // where the stream's first pixel lands (DecodeJpegFixtureInto)
  int top = 0;
  bool ycbcr = false;  // three components: Y, Cb and Cr as the decoder has them, not RGB
};

// RGB (or grey, or CMYK for four components), accurate transform.
Picture DecodeJpegFixture(std::span<const uint8_t> stream, int scale_denominator = 1);
Picture DecodeJpegFixture(std::span<const uint8_t> stream, const JpegFixtureDecoding& how);
// Into a picture made beforehand, which must hold the decoded rows at their place and have the
// stream's channels; allocates nothing of its own, so that benchmarks time only the decode.
void DecodeJpegFixtureInto(std::span<const uint8_t> stream, Picture& picture,
                           const JpegFixtureDecoding& how = {});

// From the stream's start: the first byte after the SOS segment, then the first byte after
// every restart marker.
std::vector<uint64_t> FindRestartOffsets(std::span<const uint8_t> stream);

// A stream of any width, even beyond the 65,535 pixels that a frame header holds (libjpeg-turbo
// writes at most 65,500): 4:4:4, a restart marker after every MCU, made by encoding bands of the
// picture and interleaving their MCUs row by row. The frame's width field is 0 when the width
// does not fit. `decoded` receives the bands' decodes side by side.
Bytes EncodeWideJpegFixture(const Picture& picture, Picture* decoded);
