// The reference side of the JPEG benchmarks: libjpeg-turbo decoding a stream into a picture that
// the benchmark made once, so that only the decode is timed.

#pragma once

#include <cstdint>
#include <span>

#include "support/picture.h"

struct ReferenceDecode {
  int scale_denominator = 1;      // 1, 2, 4 or 8
  bool fancy_upsampling = false;  // false: box up-sampling, as the library's decoder does it
  int left = 0;                   // where the stream's first pixel lands in the picture
  int top = 0;
};

// Accurate transform, RGB output; the picture must hold the decoded rows at their place.
void DecodeWithLibjpeg(std::span<const uint8_t> stream, Picture& out,
                       const ReferenceDecode& how = {});
