// Codec streams of libjpeg-turbo described by luma sampling factors and restart intervals in MCUs,
// as the fuzz seeds write them; EncodeJpegFixture takes the same settings under its own names.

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

}  // namespace reference
