#include "kit/jpeg/colour_decode.h"

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/jpeg/colour_decode.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void ReplicateRowTarget(const int16_t* in, int16_t* out, int width) {
  const hn::ScalableTag<int16_t> d16;
  const hn::Half<decltype(d16)> dh;
  const hn::Repartition<int32_t, decltype(d16)> d32;
  const int n = static_cast<int>(hn::Lanes(d16));
  int x = 0;
  if (n >= 2) {
    for (; x + n <= width; x += n) {
      const auto wide = hn::PromoteTo(d32, hn::LoadU(dh, in + x / 2));
      // Each 32-bit lane holds its sample in both halves.
      const auto both = hn::Or(hn::And(wide, hn::Set(d32, 0xFFFF)), hn::ShiftLeft<16>(wide));
      hn::StoreU(hn::BitCast(d16, both), d16, out + x);
    }
  }
  for (; x < width; ++x) out[x] = in[x / 2];
}

void LevelShiftRowTarget(const int16_t* in, uint8_t* out, int width) {
  const hn::ScalableTag<int16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const int n = static_cast<int>(hn::Lanes(d16));
  int x = 0;
  for (; x + n <= width; x += n) {
    // Saturating, as the scalar tail clamps: samples near 32767 give 255, not a wrapped 0.
    const auto v = hn::SaturatedAdd(hn::LoadU(d16, in + x), hn::Set(d16, 128));
    hn::StoreU(hn::DemoteTo(d8, v), d8, out + x);
  }
  for (; x < width; ++x) out[x] = static_cast<uint8_t>(std::clamp(in[x] + 128, 0, 255));
}

void LevelShiftPixelsRowTarget(const int16_t* first, const int16_t* second, const int16_t* third,
                               uint8_t* out, int width) {
  const hn::ScalableTag<int16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const int n = static_cast<int>(hn::Lanes(d16));
  const auto bias = hn::Set(d16, 128);
  // The additions saturate, so that samples near the ends of the 16-bit range clamp as well.
  const auto shift = [&](const int16_t* in) {
    return hn::DemoteTo(d8, hn::SaturatedAdd(hn::LoadU(d16, in), bias));
  };
  int x = 0;
  for (; x + n <= width; x += n) {
    hn::StoreInterleaved3(shift(first + x), shift(second + x), shift(third + x), d8, out + 3 * x);
  }
  if (x < width)
    LevelShiftPixelsRowScalar(first + x, second + x, third + x, out + 3 * x, width - x);
}

// Samples clamped to -128..127, as the conversion takes them.
template <class D16, class V>
HWY_INLINE V Limit(D16 d16, V v) {
  return hn::Min(hn::Max(v, hn::Set(d16, -128)), hn::Set(d16, 127));
}

// Chroma's part of each channel, (91881 Cr) >> 16, (-22554 Cb - 46802 Cr) >> 16 and
// (116130 Cb) >> 16, for limited samples. A pixel's channel is its luma plus 128 plus this part.
template <class D16, class V>
HWY_INLINE void ChromaTerms(D16 d16, V cb, V cr, V& r, V& g, V& b) {
  const hn::RebindToUnsigned<D16> du;
  // 91881 = 65536 + 26345 and 116130 = 131072 - 14942, so those products need only their high
  // halves. The green sum is floored as a whole: its low halves carry into the high ones.
  r = hn::Add(cr, hn::MulHigh(cr, hn::Set(d16, 26345)));
  b = hn::Add(hn::Add(cb, cb), hn::MulHigh(cb, hn::Set(d16, -14942)));
  // -46802 Cr - 22554 Cb = -65536 Cr + 18734 Cr - 22554 Cb.
  const V p = hn::Set(d16, 18734);
  const V q = hn::Set(d16, -22554);
  const auto low_cr = hn::BitCast(du, hn::Mul(cr, p));
  const auto low_cb = hn::BitCast(du, hn::Mul(cb, q));
  const auto low_sum = hn::Add(low_cr, low_cb);
  const V carry = hn::BitCast(d16, hn::VecFromMask(du, hn::Lt(low_sum, low_cr)));  // -1 or 0
  g = hn::Sub(hn::Add(hn::MulHigh(cr, p), hn::MulHigh(cb, q)), hn::Add(cr, carry));
}

template <class D16, class V>
HWY_INLINE void Convert(D16 d16, V y, V cb, V cr, V& r, V& g, V& b) {
  const V luma = hn::Add(Limit(d16, y), hn::Set(d16, 128));
  ChromaTerms(d16, Limit(d16, cb), Limit(d16, cr), r, g, b);
  r = hn::Add(luma, r);
  g = hn::Add(luma, g);
  b = hn::Add(luma, b);
}

// Interleaves channels of bytes into pixels.
template <class D8, class V8>
HWY_INLINE void StoreBytes(D8 d8, V8 r, V8 g, V8 b, PixelOrder order, uint8_t* pixel) {
  if (order == PixelOrder::kRgb) {
    hn::StoreInterleaved3(r, g, b, d8, pixel);
  } else if (order == PixelOrder::kBgr) {
    hn::StoreInterleaved3(b, g, r, d8, pixel);
  } else {
    hn::StoreInterleaved4(r, g, b, hn::Set(d8, 255), d8, pixel);
  }
}

// Clamps the channels to bytes (the demotions saturate) and interleaves them.
template <class D8, class V>
HWY_INLINE void StorePixels(D8 d8, V r, V g, V b, PixelOrder order, uint8_t* pixel) {
  StoreBytes(d8, hn::DemoteTo(d8, r), hn::DemoteTo(d8, g), hn::DemoteTo(d8, b), order, pixel);
}

void YccToRgbRowTarget(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out,
                       int width, PixelOrder order) {
  const hn::ScalableTag<int16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const int n = static_cast<int>(hn::Lanes(d16));
  const int bytes = order == PixelOrder::kRgbx ? 4 : 3;
  int x = 0;
  for (; x + n <= width; x += n) {
    hn::Vec<decltype(d16)> r, g, b;
    Convert(d16, hn::LoadU(d16, y + x), hn::LoadU(d16, cb + x), hn::LoadU(d16, cr + x), r, g, b);
    StorePixels(d8, r, g, b, order, out + x * bytes);
  }
  if (x < width) YccToRgbRowScalar(y + x, cb + x, cr + x, out + x * bytes, width - x, order);
}

#if HWY_TARGET != HWY_SCALAR
// The lanes of `v` each twice: those of its lower half into `low`, of its upper half into `high`.
template <class D16, class V>
HWY_INLINE void Doubled(D16 d16, V v, V& low, V& high) {
  const hn::Half<D16> dh;
  const hn::Repartition<int32_t, D16> d32;
  const auto twice = [&](auto half) {
    const auto wide = hn::PromoteTo(d32, half);
    return hn::BitCast(d16, hn::Or(hn::And(wide, hn::Set(d32, 0xFFFF)), hn::ShiftLeft<16>(wide)));
  };
  low = twice(hn::LowerHalf(dh, v));
  high = twice(hn::UpperHalf(dh, v));
}

// 2n pixels from two vectors of luma and the chroma terms that serve each, stored as whole
// vectors of bytes, which the interleaving takes at twice the pixels of a half one.
template <class D16, class V>
HWY_INLINE void StoreWithTerms(D16 d16, const int16_t* y, V r0, V g0, V b0, V r1, V g1, V b1,
                               PixelOrder order, uint8_t* out) {
  const hn::Repartition<uint8_t, D16> d8;
  const hn::Half<decltype(d8)> dh8;
  const int n = static_cast<int>(hn::Lanes(d16));
  const V luma0 = hn::Add(Limit(d16, hn::LoadU(d16, y)), hn::Set(d16, 128));
  const V luma1 = hn::Add(Limit(d16, hn::LoadU(d16, y + n)), hn::Set(d16, 128));
  const auto bytes = [&](V low, V high) {
    return hn::Combine(d8, hn::DemoteTo(dh8, hn::Add(luma1, high)),
                       hn::DemoteTo(dh8, hn::Add(luma0, low)));
  };
  StoreBytes(d8, bytes(r0, r1), bytes(g0, g1), bytes(b0, b1), order, out);
}
#endif

void YccToRgbRowsHalfChromaTarget(const int16_t* y0, const int16_t* y1, const int16_t* cb,
                                  const int16_t* cr, uint8_t* out0, uint8_t* out1, int width,
                                  int phase, PixelOrder order) {
  const int bytes = order == PixelOrder::kRgbx ? 4 : 3;
  // From pixel x on, whose chroma sample is `chroma`, with the phase of pixel x.
  const auto scalar = [&](int x, int chroma, int count) {
    YccToRgbRowsHalfChromaScalar(y0 + x, y1 == nullptr ? nullptr : y1 + x, cb + chroma, cr + chroma,
                                 out0 + x * bytes, out1 == nullptr ? nullptr : out1 + x * bytes,
                                 count, (x + phase) & 1, order);
  };
  int x = 0;
  if (phase != 0 && width > 0) {
    // The first pixel is the second of its pair; from the next one on the pairs are whole.
    scalar(0, 0, 1);
    x = 1;
  }
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<int16_t> d16;
  using V = hn::Vec<decltype(d16)>;
  const int n = static_cast<int>(hn::Lanes(d16));
  // Chroma terms are computed once for the 2n pixels of each of the two rows that they serve.
  for (; x + 2 * n <= width; x += 2 * n) {
    const int chroma = (x + phase) / 2;
    V r, g, b;
    ChromaTerms(d16, Limit(d16, hn::LoadU(d16, cb + chroma)),
                Limit(d16, hn::LoadU(d16, cr + chroma)), r, g, b);
    V r0, r1, g0, g1, b0, b1;
    Doubled(d16, r, r0, r1);
    Doubled(d16, g, g0, g1);
    Doubled(d16, b, b0, b1);
    for (int row = 0; row < 2; ++row) {
      const int16_t* luma = row == 0 ? y0 : y1;
      if (luma == nullptr) break;
      StoreWithTerms(d16, luma + x, r0, g0, b0, r1, g1, b1, order,
                     (row == 0 ? out0 : out1) + x * bytes);
    }
  }
#endif
  if (x < width) scalar(x, (x + phase) / 2, width - x);
}

// (a x p + b x q + bias) >> 16 with the products and sums wrapping in 32 bits, as the scalar
// form's unsigned arithmetic does.
template <class D32, class V>
HWY_INLINE V ProductSum(D32 d32, V a, int32_t p, V b, int32_t q, int32_t bias) {
  const hn::RebindToUnsigned<D32> du;
  const auto term = [&](V v, int32_t factor) {
    return hn::Mul(hn::BitCast(du, v), hn::Set(du, static_cast<uint32_t>(factor)));
  };
  const auto sum =
      hn::Add(hn::Add(term(a, p), term(b, q)), hn::Set(du, static_cast<uint32_t>(bias)));
  return hn::ShiftRight<16>(hn::BitCast(d32, sum));
}

void ConvertYCbCrToRgbRowTarget(const int16_t* y, const int16_t* cb, const int16_t* cr,
                                uint8_t* out, int width, PixelOrder order) {
  // 32-bit lanes: the products need them, and every sum then fits without saturating.
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<int16_t, decltype(d32)> d16;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const int n = static_cast<int>(hn::Lanes(d32));
  const int bytes = order == PixelOrder::kRgbx ? 4 : 3;
  const auto zero = hn::Zero(d32);
  // Clamped here, not by the demotion: Highway's AVX2 demotion of 32-bit lanes to bytes wraps
  // values above 32767 instead of saturating them.
  const auto to_byte = [&](auto v) { return hn::Min(hn::Max(v, zero), hn::Set(d32, 255)); };
  int x = 0;
  for (; x + n <= width; x += n) {
    const auto luma = hn::Add(hn::PromoteTo(d32, hn::LoadU(d16, y + x)), hn::Set(d32, 128));
    const auto blue = hn::PromoteTo(d32, hn::LoadU(d16, cb + x));
    const auto red = hn::PromoteTo(d32, hn::LoadU(d16, cr + x));
    const auto r = hn::Add(luma, ProductSum(d32, red, 91881, zero, 0, -60));
    const auto g = hn::Add(luma, ProductSum(d32, blue, -22554, red, -46802, -72));
    const auto b = hn::Add(luma, ProductSum(d32, blue, 116130, zero, 0, 27));
    StorePixels(d8, to_byte(r), to_byte(g), to_byte(b), order, out + x * bytes);
  }
  if (x < width) {
    ConvertYCbCrToRgbRowScalar(y + x, cb + x, cr + x, out + x * bytes, width - x, order);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {

HWY_EXPORT(ReplicateRowTarget);
HWY_EXPORT(LevelShiftRowTarget);
HWY_EXPORT(LevelShiftPixelsRowTarget);
HWY_EXPORT(YccToRgbRowTarget);
HWY_EXPORT(YccToRgbRowsHalfChromaTarget);
HWY_EXPORT(ConvertYCbCrToRgbRowTarget);

void ReplicateRow(const int16_t* in, int16_t* out, int width) {
  KIT_DISPATCH(ReplicateRowTarget)(in, out, width);
}

void LevelShiftRow(const int16_t* in, uint8_t* out, int width) {
  KIT_DISPATCH(LevelShiftRowTarget)(in, out, width);
}

void LevelShiftPixelsRow(const int16_t* first, const int16_t* second, const int16_t* third,
                         uint8_t* out, int width) {
  KIT_DISPATCH(LevelShiftPixelsRowTarget)(first, second, third, out, width);
}

void YccToRgbRow(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int width,
                 PixelOrder order) {
  KIT_DISPATCH(YccToRgbRowTarget)(y, cb, cr, out, width, order);
}

void YccToRgbRowsHalfChroma(const int16_t* y0, const int16_t* y1, const int16_t* cb,
                            const int16_t* cr, uint8_t* out0, uint8_t* out1, int width, int phase,
                            PixelOrder order) {
  KIT_DISPATCH(YccToRgbRowsHalfChromaTarget)(y0, y1, cb, cr, out0, out1, width, phase, order);
}

void ConvertYCbCrToRgbRow(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out,
                          int width, PixelOrder order) {
  KIT_DISPATCH(ConvertYCbCrToRgbRowTarget)(y, cb, cr, out, width, order);
}

namespace {

void PutPixel(int32_t r, int32_t g, int32_t b, PixelOrder order, uint8_t* pixel) {
  auto clamp = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  pixel[0] = clamp(order == PixelOrder::kBgr ? b : r);
  pixel[1] = clamp(g);
  pixel[2] = clamp(order == PixelOrder::kBgr ? r : b);
  if (order == PixelOrder::kRgbx) pixel[3] = 255;
}

// (a x p + b x q + bias) >> 16, wrapping in 32 bits rather than overflowing.
int32_t ProductSum(int32_t a, int32_t p, int32_t b, int32_t q, int32_t bias) {
  const uint32_t sum = static_cast<uint32_t>(a) * static_cast<uint32_t>(p) +
                       static_cast<uint32_t>(b) * static_cast<uint32_t>(q) +
                       static_cast<uint32_t>(bias);
  return static_cast<int32_t>(sum) >> 16;
}

}  // namespace

void LevelShiftPixelsRowScalar(const int16_t* first, const int16_t* second, const int16_t* third,
                               uint8_t* out, int width) {
  auto shift = [](int16_t v) { return static_cast<uint8_t>(std::clamp(v + 128, 0, 255)); };
  for (int x = 0; x < width; ++x) {
    out[3 * x] = shift(first[x]);
    out[3 * x + 1] = shift(second[x]);
    out[3 * x + 2] = shift(third[x]);
  }
}

void YccToRgbRowScalar(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out,
                       int width, PixelOrder order) {
  const int bytes = order == PixelOrder::kRgbx ? 4 : 3;
  auto limit = [](int16_t v) { return std::clamp<int32_t>(v, -128, 127); };
  for (int x = 0; x < width; ++x) {
    const int32_t luma = limit(y[x]) + 128;
    const int32_t blue = limit(cb[x]);
    const int32_t red = limit(cr[x]);
    PutPixel(luma + ((91881 * red) >> 16), luma + ((-22554 * blue - 46802 * red) >> 16),
             luma + ((116130 * blue) >> 16), order, out + x * bytes);
  }
}

void YccToRgbRowsHalfChromaScalar(const int16_t* y0, const int16_t* y1, const int16_t* cb,
                                  const int16_t* cr, uint8_t* out0, uint8_t* out1, int width,
                                  int phase, PixelOrder order) {
  const int bytes = order == PixelOrder::kRgbx ? 4 : 3;
  for (int x = 0; x < width; ++x) {
    const int chroma = (x + phase) / 2;
    YccToRgbRowScalar(y0 + x, cb + chroma, cr + chroma, out0 + x * bytes, 1, order);
    if (y1 != nullptr) {
      YccToRgbRowScalar(y1 + x, cb + chroma, cr + chroma, out1 + x * bytes, 1, order);
    }
  }
}

void ConvertYCbCrToRgbRowScalar(const int16_t* y, const int16_t* cb, const int16_t* cr,
                                uint8_t* out, int width, PixelOrder order) {
  const int bytes = order == PixelOrder::kRgbx ? 4 : 3;
  for (int x = 0; x < width; ++x) {
    const int32_t luma = y[x] + 128;
    PutPixel(luma + ProductSum(cr[x], 91881, 0, 0, -60),
             luma + ProductSum(cb[x], -22554, cr[x], -46802, -72),
             luma + ProductSum(cb[x], 116130, 0, 0, 27), order, out + x * bytes);
  }
}

}  // namespace kit::jpeg
#endif
