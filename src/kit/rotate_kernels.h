// Rotation's inner loop, chosen once per call for the processor: a run of destination pixels whose
// taps all lie inside the source, sampled a vector of pixels at a time with the integers of
// kit/rotate_pixel.h.

#pragma once

#include "kit/pixels.h"
#include "kit/rotate_pixel.h"

namespace kit {

// The taps around a position lie from `before` pixels above and left of its whole part (for
// nearest, its rounded position) to `after` pixels below and right.
struct TapReach {
  int before;
  int after;
};

constexpr TapReach Reach(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::kLinear:
      return {0, 1};
    case Interpolation::kCubic:
      return {1, 2};
    default:
      return {0, 0};
  }
}

// The kernels read a tap as 32-bit words from its first sample (and from its third for 16-bit
// colour): the last word ends up to three bytes past the tap, which is this many pixels.
constexpr int WordOverrun(PixelType type) { return BytesPerPixel(type) == 1 ? 3 : 1; }

// Lanes hold byte offsets into the source and positions in 1/256 of a pixel as 32-bit integers.
inline constexpr int64_t kMaxVectorBytes = int64_t{1} << 31;
inline constexpr int kMaxVectorSide = 1 << 22;

// Every tap of every pixel of the run, with the overrun, lies inside `src`; `src` is smaller than
// kMaxVectorSide on each side and its pixels span fewer than kMaxVectorBytes. Writes every pixel
// of the run.
void RotateInterior(PixelType type, ConstView src, Interpolation interpolation,
                    const RotateRun& run);

}  // namespace kit
