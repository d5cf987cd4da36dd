// The pixel work of a JPEG 2000 decode: component planes reduced to 8 bits, then interleaved
// into RGB or BGR rows, from YCbCr for the TIFF scheme that stores it.

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/plain/jpeg2000_decoder.h"

struct qvxJpeg2000Plane {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> samples;  // rows of `width` bytes

  const uint8_t* Row(uint32_t y) const { return samples.data() + size_t{y} * width; }
};

// How the planes make a pixel.
enum class qvxJpeg2000Layout {
  kGrey,      // plane 0 in all three channels
  kRgb,       // planes 0, 1, 2 as red, green, blue
  kYCbCr,     // Y, Cb, Cr, one sample of each per pixel
  kYCbCr422,  // Y per pixel; Cb and Cr per two pixels of a row
};

// The samples scaled by 2^(7 - depth_code), where depth_code is the precision less one: at 8 bits
// (code 7) samples are clamped to 0..255; above, divided with rounding to nearest, ties to
// even; below, multiplied. Either way saturated at 255.
qvxJpeg2000Plane qvxReduceToBytes(const qvxJpeg2000Component& component, uint32_t depth_code);

// Writes plane 0's width x height pixels into rows of `stride` bytes, red first or (bgr) blue
// first. The planes must hold what the layout reads.
void qvxInterleaveJpeg2000(qvxJpeg2000Layout layout, std::span<const qvxJpeg2000Plane> planes,
                           bool bgr, uint8_t* out, int64_t stride);
