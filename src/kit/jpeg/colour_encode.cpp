#include "kit/jpeg/colour_encode.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/jpeg/colour_encode.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<int32_t>;
using D8 = hn::Rebind<uint8_t, D32>;
using D16 = hn::Rebind<int16_t, D32>;

HWY_INLINE void Load(const uint8_t* pixels, bool bgr, hn::Vec<D32>& r, hn::Vec<D32>& g,
                     hn::Vec<D32>& b) {
  const D32 d32;
  const D8 d8;
  hn::Vec<D8> v0, v1, v2;
  hn::LoadInterleaved3(d8, pixels, v0, v1, v2);
  r = hn::PromoteTo(d32, bgr ? v2 : v0);
  g = hn::PromoteTo(d32, v1);
  b = hn::PromoteTo(d32, bgr ? v0 : v2);
}

void LumaTarget(const uint8_t* rgb, int width, bool bgr, int16_t* y) {
  const D32 d32;
  const D16 d16;
  const int n = static_cast<int>(hn::Lanes(d32));
  int x = 0;
#if HWY_TARGET != HWY_SCALAR
  // A whole vector of pixels at a time in 16-bit lanes: 19595 R + 38470 G + 7471 B is formed from
  // the high and low halves of unsigned 16-bit products, which cannot overflow 32 bits.
  {
    const hn::ScalableTag<uint8_t> d8;
    const hn::Half<decltype(d8)> d8h;
    const hn::Rebind<uint16_t, decltype(d8h)> du;
    const hn::Rebind<int16_t, decltype(du)> ds;
    const int lanes = static_cast<int>(hn::Lanes(d8));
    const int half_lanes = static_cast<int>(hn::Lanes(du));
    for (; x + lanes <= width; x += lanes) {
      hn::Vec<decltype(d8)> v0, v1, v2;
      hn::LoadInterleaved3(d8, rgb + 3 * x, v0, v1, v2);
      const auto& red = bgr ? v2 : v0;
      const auto& blue = bgr ? v0 : v2;
      for (int half = 0; half < 2; ++half) {
        const auto r =
            hn::PromoteTo(du, half == 0 ? hn::LowerHalf(d8h, red) : hn::UpperHalf(d8h, red));
        const auto g =
            hn::PromoteTo(du, half == 0 ? hn::LowerHalf(d8h, v1) : hn::UpperHalf(d8h, v1));
        const auto b =
            hn::PromoteTo(du, half == 0 ? hn::LowerHalf(d8h, blue) : hn::UpperHalf(d8h, blue));
        // The sum is below 2^24: its high 16 bits are the high halves plus the carries of the
        // low halves.
        const auto cr = hn::Set(du, 19595);
        const auto cg = hn::Set(du, 38470);
        const auto cb = hn::Set(du, 7471);
        const auto low_r = hn::Mul(r, cr);
        const auto low_g = hn::Mul(g, cg);
        const auto low_b = hn::Mul(b, cb);
        auto high = hn::Add(hn::Add(hn::MulHigh(r, cr), hn::MulHigh(g, cg)), hn::MulHigh(b, cb));
        const auto sum1 = hn::Add(low_r, low_g);
        high = hn::Sub(high, hn::VecFromMask(du, hn::Lt(sum1, low_r)));
        const auto sum2 = hn::Add(sum1, low_b);
        high = hn::Sub(high, hn::VecFromMask(du, hn::Lt(sum2, sum1)));
        const auto sum3 = hn::Add(sum2, hn::Set(du, kLumaRounding));
        high = hn::Sub(high, hn::VecFromMask(du, hn::Lt(sum3, sum2)));
        const auto value = hn::Sub(hn::BitCast(ds, high), hn::Set(ds, 128));
        hn::StoreU(value, ds, y + x + half * half_lanes);
      }
    }
  }
#endif
  for (; x + n <= width; x += n) {
    hn::Vec<D32> r, g, b;
    Load(rgb + 3 * x, bgr, r, g, b);
    auto sum = hn::Add(hn::Mul(r, hn::Set(d32, 19595)), hn::Set(d32, kLumaRounding));
    sum = hn::Add(sum, hn::Mul(g, hn::Set(d32, 38470)));
    sum = hn::Add(sum, hn::Mul(b, hn::Set(d32, 7471)));
    const auto value = hn::Sub(hn::ShiftRight<16>(sum), hn::Set(d32, 128));
    hn::StoreU(hn::DemoteTo(d16, value), d16, y + x);
  }
  if (x < width) RgbToLumaRowScalar(rgb + 3 * x, width - x, bgr, y + x);
}

#if HWY_TARGET == HWY_SCALAR
void ChromaTarget(const uint8_t* rgb0, const uint8_t* rgb1, int count, int across, int down,
                  bool bgr, int16_t* cb, int16_t* cr) {
  RgbToChromaRowScalar(rgb0, rgb1, count, across, down, bgr, cb, cr);
}
#else
void ChromaTarget(const uint8_t* rgb0, const uint8_t* rgb1, int count, int across, int down,
                  bool bgr, int16_t* cb, int16_t* cr) {
  const D32 d32;
  const D16 d16;
  const int n = static_cast<int>(hn::Lanes(d32));
  const int shift = 16 + (across == 2 ? 1 : 0) + (down == 2 ? 1 : 0);
  const auto rounding = hn::Set(d32, ChromaRounding(shift));
  int i = 0;
  if (across == 2) {
    // Pairs of whole vectors of pixels: each row's bytes widened to 16 bits and the rows added,
    // then each pair of adjacent lanes summed in the 32-bit lane that holds them.
    const hn::ScalableTag<uint8_t> d8;
    const hn::Half<decltype(d8)> d8h;
    const hn::Rebind<uint16_t, decltype(d8h)> du;
    const hn::RepartitionToWide<decltype(du)> dw;
    const int pixels = static_cast<int>(hn::Lanes(d8));
    const int samples = static_cast<int>(hn::Lanes(dw));
    auto pairs = [&](hn::Vec<decltype(du)> sum) {
      const auto wide = hn::BitCast(dw, sum);
      return hn::BitCast(d32,
                         hn::Add(hn::And(wide, hn::Set(dw, 0xFFFF)), hn::ShiftRight<16>(wide)));
    };
    for (; 2 * i + pixels <= 2 * count; i += pixels / 2) {
      hn::Vec<decltype(d8)> top[3], bottom[3];
      hn::LoadInterleaved3(d8, rgb0 + 6 * i, top[0], top[1], top[2]);
      if (down == 2) hn::LoadInterleaved3(d8, rgb1 + 6 * i, bottom[0], bottom[1], bottom[2]);
      for (int half = 0; half < 2; ++half) {
        hn::Vec<D32> sums[3];
        for (int k = 0; k < 3; ++k) {
          auto widen = [&](hn::Vec<decltype(d8)> v) {
            return hn::PromoteTo(du, half == 0 ? hn::LowerHalf(d8h, v) : hn::UpperHalf(d8h, v));
          };
          auto sum = widen(top[k]);
          if (down == 2) sum = hn::Add(sum, widen(bottom[k]));
          sums[k] = pairs(sum);
        }
        const auto& r = sums[bgr ? 2 : 0];
        const auto& g = sums[1];
        const auto& b = sums[bgr ? 0 : 2];
        auto blue = hn::Add(hn::Mul(r, hn::Set(d32, -11059)), rounding);
        blue = hn::Add(blue, hn::Mul(g, hn::Set(d32, -21709)));
        blue = hn::Add(blue, hn::ShiftLeft<15>(b));
        auto red = hn::Add(hn::ShiftLeft<15>(r), rounding);
        red = hn::Add(red, hn::Mul(g, hn::Set(d32, -27439)));
        red = hn::Add(red, hn::Mul(b, hn::Set(d32, -5329)));
        hn::StoreU(hn::DemoteTo(d16, hn::ShiftRightSame(blue, shift)), d16,
                   cb + i + half * samples);
        hn::StoreU(hn::DemoteTo(d16, hn::ShiftRightSame(red, shift)), d16, cr + i + half * samples);
      }
    }
  }
  for (; i + n <= count; i += n) {
    hn::Vec<D32> r, g, b;
    Load(rgb0 + 3 * i * across, bgr, r, g, b);
    if (across == 2) {
      hn::Vec<D32> r2, g2, b2;
      Load(rgb0 + 3 * (i * 2 + n), bgr, r2, g2, b2);
      if (down == 2) {
        hn::Vec<D32> r3, g3, b3, r4, g4, b4;
        Load(rgb1 + 3 * i * 2, bgr, r3, g3, b3);
        Load(rgb1 + 3 * (i * 2 + n), bgr, r4, g4, b4);
        r = hn::Add(r, r3);
        g = hn::Add(g, g3);
        b = hn::Add(b, b3);
        r2 = hn::Add(r2, r4);
        g2 = hn::Add(g2, g4);
        b2 = hn::Add(b2, b4);
      }
      // Adjacent pixels are adjacent lanes: even plus odd lanes gives the pairs.
      r = hn::Add(hn::ConcatEven(d32, r2, r), hn::ConcatOdd(d32, r2, r));
      g = hn::Add(hn::ConcatEven(d32, g2, g), hn::ConcatOdd(d32, g2, g));
      b = hn::Add(hn::ConcatEven(d32, b2, b), hn::ConcatOdd(d32, b2, b));
    } else if (down == 2) {
      hn::Vec<D32> r3, g3, b3;
      Load(rgb1 + 3 * i, bgr, r3, g3, b3);
      r = hn::Add(r, r3);
      g = hn::Add(g, g3);
      b = hn::Add(b, b3);
    }
    auto blue = hn::Add(hn::Mul(r, hn::Set(d32, -11059)), rounding);
    blue = hn::Add(blue, hn::Mul(g, hn::Set(d32, -21709)));
    blue = hn::Add(blue, hn::ShiftLeft<15>(b));
    auto red = hn::Add(hn::ShiftLeft<15>(r), rounding);
    red = hn::Add(red, hn::Mul(g, hn::Set(d32, -27439)));
    red = hn::Add(red, hn::Mul(b, hn::Set(d32, -5329)));
    hn::StoreU(hn::DemoteTo(d16, hn::ShiftRightSame(blue, shift)), d16, cb + i);
    hn::StoreU(hn::DemoteTo(d16, hn::ShiftRightSame(red, shift)), d16, cr + i);
  }
  if (i < count) {
    RgbToChromaRowScalar(rgb0 + 3 * i * across, rgb1 + 3 * i * across, count - i, across, down, bgr,
                         cb + i, cr + i);
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {

HWY_EXPORT(LumaTarget);
HWY_EXPORT(ChromaTarget);

void RgbToLumaRow(const uint8_t* rgb, int width, bool bgr, int16_t* y) {
  KIT_DISPATCH(LumaTarget)(rgb, width, bgr, y);
}

void RgbToChromaRow(const uint8_t* rgb0, const uint8_t* rgb1, int count, int across, int down,
                    bool bgr, int16_t* cb, int16_t* cr) {
  KIT_DISPATCH(ChromaTarget)(rgb0, rgb1, count, across, down, bgr, cb, cr);
}

void RgbToLumaRowScalar(const uint8_t* rgb, int width, bool bgr, int16_t* y) {
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = rgb + 3 * x;
    const int32_t r = p[bgr ? 2 : 0];
    const int32_t b = p[bgr ? 0 : 2];
    y[x] =
        static_cast<int16_t>(((19595 * r + 38470 * p[1] + 7471 * b + kLumaRounding) >> 16) - 128);
  }
}

void RgbToChromaRowScalar(const uint8_t* rgb0, const uint8_t* rgb1, int count, int across, int down,
                          bool bgr, int16_t* cb, int16_t* cr) {
  const int shift = 16 + (across == 2 ? 1 : 0) + (down == 2 ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    int32_t r = 0, g = 0, b = 0;
    for (int dy = 0; dy < down; ++dy) {
      for (int dx = 0; dx < across; ++dx) {
        const uint8_t* p = (dy == 0 ? rgb0 : rgb1) + 3 * (i * across + dx);
        r += p[bgr ? 2 : 0];
        g += p[1];
        b += p[bgr ? 0 : 2];
      }
    }
    const int32_t rounding = ChromaRounding(shift);
    cb[i] = static_cast<int16_t>((-11059 * r - 21709 * g + 32768 * b + rounding) >> shift);
    cr[i] = static_cast<int16_t>((32768 * r - 27439 * g - 5329 * b + rounding) >> shift);
  }
}

}  // namespace kit::jpeg
#endif
