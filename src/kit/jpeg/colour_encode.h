// Row kernels of the encoder: RGB or BGR pixels to level-shifted YCbCr samples in 16-bit fixed
// point, rounded to nearest, chroma from the sums of the pixels that share it:
//   Y = ((19595 R + 38470 G + 7471 B + 2^15) >> 16) - 128,
//   Cb = (-11059 sum R - 21709 sum G + 32768 sum B + 2^(15 + s) - 1) >> (16 + s),
//   Cr = (32768 sum R - 27439 sum G - 5329 sum B + 2^(15 + s) - 1) >> (16 + s),
// where the sums run over `across` x `down` pixels (1 or 2 each) and s is log2 of their number.
// Truncating instead would darken every pixel by half a level and tint it by more than one in red
// and blue, which costs several dB on smooth pictures. The chroma rounding stops half a unit
// short, so that pure blue and red give 127, not 128: chroma stays inside the 8-bit range.

#pragma once

#include <cstdint>

namespace kit::jpeg {

constexpr int32_t kLumaRounding = 1 << 15;
// For a chroma sum shifted right by `shift` (16 to 18).
constexpr int32_t ChromaRounding(int shift) { return (1 << (shift - 1)) - 1; }

// One row of chroma samples and the `down` (1 or 2) rows of pixels it comes from, in one pass:
// the luma of `width` pixels of three bytes (R first unless `bgr`) of `rgb0` into `y0` and, when
// `down` is 2, of `rgb1` into `y1`; and the chroma of the `width / across` whole groups of
// `across` x `down` pixels into `cb` and `cr`.
void RgbToYccRows(const uint8_t* rgb0, const uint8_t* rgb1, int width, int across, int down,
                  bool bgr, int16_t* y0, int16_t* y1, int16_t* cb, int16_t* cr);

// The references: `width` pixels' luma, and `count` chroma samples from rows `rgb0` and `rgb1`
// (the same row when `down` is 1).
void RgbToLumaRowScalar(const uint8_t* rgb, int width, bool bgr, int16_t* y);
void RgbToChromaRowScalar(const uint8_t* rgb0, const uint8_t* rgb1, int count, int across, int down,
                          bool bgr, int16_t* cb, int16_t* cr);

}  // namespace kit::jpeg
