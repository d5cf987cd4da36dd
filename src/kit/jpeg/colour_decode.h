// Row kernels that turn decoded samples (16-bit, centred on 0, without clamping) into pixels:
// chroma replication, level shift with clamping, and YCbCr to RGB in 16-bit fixed point:
//   R = Y + 128 + ((91881 Cr) >> 16), G = Y + 128 + ((-22554 Cb - 46802 Cr) >> 16),
//   B = Y + 128 + ((116130 Cb) >> 16),
// each clamped to 0..255, >> an arithmetic shift. Samples are first clamped to -128..127, as
// T.81 clamps every reconstructed sample to the range of its precision before the colour
// transform of JFIF sees it. Sample rows may be read
// up to 64 values past `width`; no pixel past `width` is written.

#pragma once

#include <cstdint>

namespace kit::jpeg {

// out[2i] = out[2i + 1] = in[i] for 2i < width.
void ReplicateRow(const int16_t* in, int16_t* out, int width);

// clamp(in + 128).
void LevelShiftRow(const int16_t* in, uint8_t* out, int width);

// Three planes to interleaved three-byte pixels, each sample as clamp(in + 128): pixel i is
// first[i], second[i], third[i], so that the caller picks the channel order.
void LevelShiftPixelsRow(const int16_t* first, const int16_t* second, const int16_t* third,
                         uint8_t* out, int width);

enum class PixelOrder { kRgb, kBgr, kRgbx };  // kRgbx: four bytes, the fourth 255.

// Full-resolution planes to interleaved pixels.
void YccToRgbRow(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int width,
                 PixelOrder order);

// The same for chroma rows of half the luminance's width, each chroma sample serving two pixels
// (box up-sampling) from pixel `phase` (0 or 1) of its pair on, and for one or two luminance rows
// that share the chroma rows (`y1` and `out1` null for one): the pixels of ReplicateRow into full
// rows, then YccToRgbRow on each, in one pass that computes the chroma terms once.
void YccToRgbRowsHalfChroma(const int16_t* y0, const int16_t* y1, const int16_t* cb,
                            const int16_t* cr, uint8_t* out0, uint8_t* out1, int width, int phase,
                            PixelOrder order);

// The conversion of region decodes at reduced scales, where the MCU is not 8 x 8. Samples are
// taken as they are, without the clamp above, and each sum carries a rounding term of its own,
// all in 32-bit arithmetic that wraps:
//   R = Y + 128 + ((91881 Cr - 60) >> 16), G = Y + 128 + ((-22554 Cb - 46802 Cr - 72) >> 16),
//   B = Y + 128 + ((116130 Cb + 27) >> 16),
// each clamped to 0..255. Reads no sample past `width`.
void ConvertYCbCrToRgbRow(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out,
                          int width, PixelOrder order);

// The scalar forms, which every SIMD target must equal.
void LevelShiftPixelsRowScalar(const int16_t* first, const int16_t* second, const int16_t* third,
                               uint8_t* out, int width);
void YccToRgbRowScalar(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out,
                       int width, PixelOrder order);
void YccToRgbRowsHalfChromaScalar(const int16_t* y0, const int16_t* y1, const int16_t* cb,
                                  const int16_t* cr, uint8_t* out0, uint8_t* out1, int width,
                                  int phase, PixelOrder order);
void ConvertYCbCrToRgbRowScalar(const int16_t* y, const int16_t* cb, const int16_t* cr,
                                uint8_t* out, int width, PixelOrder order);

}  // namespace kit::jpeg
