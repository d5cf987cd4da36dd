// Row kernels of the encoder: RGB or BGR pixels to level-shifted YCbCr samples in 16-bit fixed
// point, chroma from the sums of the pixels that share it:
//   Y = ((19595 R + 38470 G + 7471 B) >> 16) - 128,
//   Cb = (-11059 sum R - 21709 sum G + 32768 sum B) >> (16 + s),
//   Cr = (32768 sum R - 27439 sum G - 5329 sum B) >> (16 + s),
// where the sums run over `across` x `down` pixels (1 or 2 each) and s is log2 of their number.

#pragma once

#include <cstdint>

namespace kit::jpeg {

// `width` pixels of three bytes, R first unless `bgr`.
void RgbToLumaRow(const uint8_t* rgb, int width, bool bgr, int16_t* y);

// `count` chroma samples from rows `rgb0` and `rgb1` (the same row when `down` is 1).
void RgbToChromaRow(const uint8_t* rgb0, const uint8_t* rgb1, int count, int across, int down,
                    bool bgr, int16_t* cb, int16_t* cr);

void RgbToLumaRowScalar(const uint8_t* rgb, int width, bool bgr, int16_t* y);
void RgbToChromaRowScalar(const uint8_t* rgb0, const uint8_t* rgb1, int count, int across, int down,
                          bool bgr, int16_t* cb, int16_t* cr);

}  // namespace kit::jpeg
