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

#if HWY_TARGET != HWY_SCALAR
using D8 = hn::ScalableTag<uint8_t>;
using D16 = hn::Repartition<int16_t, D8>;
using D32 = hn::Repartition<int32_t, D8>;
using V8 = hn::Vec<D8>;
using V16 = hn::Vec<D16>;
using V32 = hn::Vec<D32>;

// Products of the neighbouring 16-bit lanes of `pairs` with those of `weights`, summed by pair.
HWY_INLINE V32 MulPairs(V16 pairs, V16 weights) {
  const D32 d32;
  auto odd = hn::Zero(d32);
  const auto even = hn::ReorderWidenMulAccumulate(d32, pairs, weights, hn::Zero(d32), odd);
  return hn::RearrangeToOddPlusEven(even, odd);
}
// The lanes of a and b interleaved and weighed, weight_a a + weight_b b in 32 bits, for the lower
// and the upper half of each block of lanes. A sample sum below 2^10 times a weight below 2^15
// leaves the sums far inside 32 bits.
struct Pairs {
  V32 lower, upper;
};
HWY_INLINE Pairs WeighPairs(V16 a, V16 b, int16_t weight_a, int16_t weight_b) {
  const D16 d16;
  const D32 d32;
  const auto weights = hn::BitCast(
      d16, hn::Set(d32, static_cast<int32_t>(
                            static_cast<uint16_t>(weight_a) |
                            (static_cast<uint32_t>(static_cast<uint16_t>(weight_b)) << 16))));
  return {MulPairs(hn::InterleaveLower(d16, a, b), weights),
          MulPairs(hn::InterleaveUpper(d16, a, b), weights)};
}

// Sums of two pairs shifted right and narrowed back: the block-wise interleaving of WeighPairs
// and the block-wise narrowing undo each other, so the lanes come back in the order of a and b.
HWY_INLINE V16 Narrow(const Pairs& first, const Pairs& second, int32_t rounding, int shift) {
  const D16 d16;
  const D32 d32;
  const auto bias = hn::Set(d32, rounding);
  const auto lower = hn::ShiftRightSame(hn::Add(hn::Add(first.lower, second.lower), bias), shift);
  const auto upper = hn::ShiftRightSame(hn::Add(hn::Add(first.upper, second.upper), bias), shift);
  return hn::ReorderDemote2To(d16, lower, upper);
}

// Y - 128 of one vector of 16-bit samples: 38470 G is too large for a 16-bit weight, so G is
// weighed half in each pair, and the level shift joins the rounding.
HWY_INLINE V16 Luma(V16 r, V16 g, V16 b) {
  return Narrow(WeighPairs(r, g, 19595, 19235), WeighPairs(b, g, 7471, 19235),
                kLumaRounding - (128 << 16), 16);
}

// Cb and Cr from sums of R, G and B; 32768 is too large as well and is split the same way.
HWY_INLINE void Chroma(V16 r, V16 g, V16 b, int shift, int16_t* cb, int16_t* cr) {
  const D16 d16;
  const int32_t rounding = ChromaRounding(shift);
  hn::StoreU(
      Narrow(WeighPairs(r, b, -11059, 16384), WeighPairs(g, b, -21709, 16384), rounding, shift),
      d16, cb);
  hn::StoreU(
      Narrow(WeighPairs(r, g, 16384, -27439), WeighPairs(r, b, 16384, -5329), rounding, shift), d16,
      cr);
}

// The lower or upper half of a vector of bytes as 16-bit samples.
HWY_INLINE V16 Widen(V8 v, int half) {
  const D16 d16;
  const hn::Half<D8> d8h;
  const hn::Rebind<uint16_t, decltype(d8h)> du16;
  return hn::BitCast(
      d16, hn::PromoteTo(du16, half == 0 ? hn::LowerHalf(d8h, v) : hn::UpperHalf(d8h, v)));
}

// Sums of horizontally neighbouring bytes, in the order of the pairs.
HWY_INLINE V16 PairSums(V8 v) {
  const D16 d16;
  const hn::RebindToUnsigned<D16> du16;
  const auto wide = hn::BitCast(du16, v);
  return hn::BitCast(d16, hn::Add(hn::And(wide, hn::Set(du16, 0xFF)), hn::ShiftRight<8>(wide)));
}

template <bool kBgr, int kAcross, int kDown>
void RowsTarget(const uint8_t* rgb0, const uint8_t* rgb1, int width, int16_t* y0, int16_t* y1,
                int16_t* cb, int16_t* cr) {
  const D8 d8;
  const D16 d16;
  const int lanes = static_cast<int>(hn::Lanes(d8));
  const int half_lanes = static_cast<int>(hn::Lanes(d16));
  constexpr int kShift = 16 + (kAcross == 2 ? 1 : 0) + (kDown == 2 ? 1 : 0);
  int x = 0;
  for (; x + lanes <= width; x += lanes) {
    V8 pixels[kDown][3];
    for (int row = 0; row < kDown; ++row) {
      V8 first, middle, last;
      hn::LoadInterleaved3(d8, (row == 0 ? rgb0 : rgb1) + 3 * x, first, middle, last);
      pixels[row][0] = kBgr ? last : first;
      pixels[row][1] = middle;
      pixels[row][2] = kBgr ? first : last;
      int16_t* luma = (row == 0 ? y0 : y1) + x;
      for (int half = 0; half < 2; ++half) {
        hn::StoreU(Luma(Widen(pixels[row][0], half), Widen(pixels[row][1], half),
                        Widen(pixels[row][2], half)),
                   d16, luma + half * half_lanes);
      }
    }
    if constexpr (kAcross == 2) {
      V16 sums[3];
      for (int c = 0; c < 3; ++c) {
        sums[c] = PairSums(pixels[0][c]);
        if constexpr (kDown == 2) sums[c] = hn::Add(sums[c], PairSums(pixels[1][c]));
      }
      Chroma(sums[0], sums[1], sums[2], kShift, cb + x / 2, cr + x / 2);
    } else {
      for (int half = 0; half < 2; ++half) {
        V16 sums[3];
        for (int c = 0; c < 3; ++c) {
          sums[c] = Widen(pixels[0][c], half);
          if constexpr (kDown == 2) sums[c] = hn::Add(sums[c], Widen(pixels[1][c], half));
        }
        Chroma(sums[0], sums[1], sums[2], kShift, cb + x + half * half_lanes,
               cr + x + half * half_lanes);
      }
    }
  }
  RgbToLumaRowScalar(rgb0 + 3 * x, width - x, kBgr, y0 + x);
  if (kDown == 2) RgbToLumaRowScalar(rgb1 + 3 * x, width - x, kBgr, y1 + x);
  const int done = x / kAcross;
  RgbToChromaRowScalar(rgb0 + 3 * x, rgb1 + 3 * x, width / kAcross - done, kAcross, kDown, kBgr,
                       cb + done, cr + done);
}

template <bool kBgr>
void RowsOfOrder(const uint8_t* rgb0, const uint8_t* rgb1, int width, int across, int down,
                 int16_t* y0, int16_t* y1, int16_t* cb, int16_t* cr) {
  if (across == 2 && down == 2) {
    RowsTarget<kBgr, 2, 2>(rgb0, rgb1, width, y0, y1, cb, cr);
  } else if (across == 2) {
    RowsTarget<kBgr, 2, 1>(rgb0, rgb1, width, y0, y1, cb, cr);
  } else if (down == 2) {
    RowsTarget<kBgr, 1, 2>(rgb0, rgb1, width, y0, y1, cb, cr);
  } else {
    RowsTarget<kBgr, 1, 1>(rgb0, rgb1, width, y0, y1, cb, cr);
  }
}

void YccRowsTarget(const uint8_t* rgb0, const uint8_t* rgb1, int width, int across, int down,
                   bool bgr, int16_t* y0, int16_t* y1, int16_t* cb, int16_t* cr) {
  if (bgr) {
    RowsOfOrder<true>(rgb0, rgb1, width, across, down, y0, y1, cb, cr);
  } else {
    RowsOfOrder<false>(rgb0, rgb1, width, across, down, y0, y1, cb, cr);
  }
}
#else
void YccRowsTarget(const uint8_t* rgb0, const uint8_t* rgb1, int width, int across, int down,
                   bool bgr, int16_t* y0, int16_t* y1, int16_t* cb, int16_t* cr) {
  RgbToLumaRowScalar(rgb0, width, bgr, y0);
  if (down == 2) RgbToLumaRowScalar(rgb1, width, bgr, y1);
  RgbToChromaRowScalar(rgb0, rgb1, width / across, across, down, bgr, cb, cr);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {

HWY_EXPORT(YccRowsTarget);

void RgbToYccRows(const uint8_t* rgb0, const uint8_t* rgb1, int width, int across, int down,
                  bool bgr, int16_t* y0, int16_t* y1, int16_t* cb, int16_t* cr) {
  KIT_DISPATCH(YccRowsTarget)(rgb0, rgb1, width, across, down, bgr, y0, y1, cb, cr);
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
