// libjpeg-turbo as the reference that the codec is compared with, in the terms of the codec's
// tests: luma sampling factors and restart intervals in MCUs. It writes the streams that our
// decoder reads, and reads the streams that our encoder writes, through the fixture writers.

#pragma once

#include "support/jpeg_fixture.h"

namespace reference {

struct Settings {
  int quality = 90;
  int h = 2;  // Luma factors; chroma is 1x1.
  int v = 2;
  int restart_interval = 0;  // MCUs.
  bool progressive = false;
  bool optimise = false;
  // Each component in scans of its own: sequential scans, or progressive DC and AC scans.
  bool separate_scans = false;
};

// Grey pictures become one-component streams.
inline Bytes Encode(const Picture& picture, const Settings& settings = {}) {
  return EncodeJpegFixture(picture, {.quality = settings.quality,
                                     .restart_mcus = settings.restart_interval,
                                     .luma_h = settings.h,
                                     .luma_v = settings.v,
                                     .progressive = settings.progressive,
                                     .separate_scans = settings.separate_scans,
                                     .optimise = settings.optimise});
}

// Accurate DCT; box up-sampling unless `fancy`; `scale_denominator` 1, 2, 4 or 8.
inline Picture Decode(const Bytes& stream, bool fancy = false, int scale_denominator = 1) {
  return DecodeJpegFixture(stream,
                           {.scale_denominator = scale_denominator, .fancy_upsampling = fancy});
}

}  // namespace reference
