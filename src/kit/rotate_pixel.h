// The arithmetic that defines a rotated pixel: source positions in fixed point, taps that repeat
// the source's edge, and the blend of smooth edges. The vector kernels of kit/rotate_kernels.h
// give the same integers for the pixels whose taps all lie inside the source.

#pragma once

#include <cstdint>

#include "kit/pixels.h"

namespace kit {

// Source positions carry kPositionBits fraction bits, so that stepping along a row is exact in
// integers; sampling rounds them half up to 1/256 of a pixel (nearest: to a whole pixel).
inline constexpr int kPositionBits = 32;
inline constexpr int kFractionBits = 8;
inline constexpr int kFractionOne = 1 << kFractionBits;
inline constexpr int kPositionToFraction = kPositionBits - kFractionBits;
inline constexpr int kCubicBits = 12;

// Destination pixels whose source positions step linearly from the first.
struct RotateRun {
  int64_t x = 0;  // The first pixel's position, with kPositionBits fraction bits.
  int64_t y = 0;
  int64_t dx = 0;  // From one pixel to the next.
  int64_t dy = 0;
  int count = 0;
  uint8_t* out = nullptr;  // The first pixel's samples.
};

// Catmull-Rom weights of the four taps around a position for each 1/256 of a pixel, four to a
// row; each row sums exactly to 1 << kCubicBits.
const int32_t* CubicWeights();

// Writes each pixel of the run whose centre falls inside the source, or with smooth edges blends
// it with what was there by how much of it the source covers. Taps beyond the source repeat its
// edge.
void RotatePixels(PixelType type, ConstView src, Interpolation interpolation, bool smooth_edges,
                  const RotateRun& run);

}  // namespace kit
