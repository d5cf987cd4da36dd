#include "kit/jpeg/idct.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/jpeg/idct.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"

// The 13-bit constants of the transform, FIX(x) = round(x * 8192).

HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
#include "kit/jpeg/idct_1d-inl.h"
#include "kit/jpeg/transpose-inl.h"

#if HWY_TARGET == HWY_SCALAR

void InverseDctTarget(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  InverseDctScalar(coefficients, samples, stride);
}

void InverseDctLowTarget(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  InverseDctScalar(coefficients, samples, stride);
}

void InverseDctMeansTarget(const int16_t* coefficients, bool, int box_w, int box_h,
                           int16_t* samples, ptrdiff_t stride) {
  InverseDctMeansScalar(coefficients, box_w, box_h, samples, stride);
}

#else

using D32 = hn::FixedTag<int32_t, 4>;
using V32 = hn::Vec<D32>;

constexpr int kFirstShift = idct::kConstBits - idct::kPass1Bits;
constexpr int kSecondShift = idct::kConstBits + idct::kPass1Bits + 3;

template <int kShift, class V>
HWY_INLINE V Descale(V v) {
  const hn::DFromV<V> d;
  return hn::ShiftRight<kShift>(hn::Add(v, hn::Set(d, 1 << (kShift - 1))));
}

template <int kShift, class V>
HWY_INLINE void Pass(const V* in, V* out) {
  const hn::DFromV<V> d;
  idct::Transform(
      in, out, [&](V v, int32_t c) { return hn::Mul(v, hn::Set(d, c)); },
      [](V v) { return Descale<kShift>(v); });
}

// Rows a, b, c, d of a 4x4 square become its columns.
HWY_INLINE void Transpose4(V32& a, V32& b, V32& c, V32& d) {
  const D32 d32;
  const hn::Repartition<int64_t, D32> d64;
  const V32 t0 = hn::InterleaveLower(d32, a, b);
  const V32 t1 = hn::InterleaveLower(d32, c, d);
  const V32 t2 = hn::InterleaveUpper(d32, a, b);
  const V32 t3 = hn::InterleaveUpper(d32, c, d);
  a = hn::BitCast(d32, hn::InterleaveLower(d64, hn::BitCast(d64, t0), hn::BitCast(d64, t1)));
  b = hn::BitCast(d32, hn::InterleaveUpper(d64, hn::BitCast(d64, t0), hn::BitCast(d64, t1)));
  c = hn::BitCast(d32, hn::InterleaveLower(d64, hn::BitCast(d64, t2), hn::BitCast(d64, t3)));
  d = hn::BitCast(d32, hn::InterleaveUpper(d64, hn::BitCast(d64, t2), hn::BitCast(d64, t3)));
}

// The two passes, leaving 32-bit samples in halves[xhalf][y]: row y, columns 4 xhalf + 0..3.
// With kLow, every coefficient outside the top-left 4x4 is zero: the terms they feed are zero
// exactly (a descaled zero is zero), so leaving them out changes no sample.
#if KIT_JPEG_WIDE
template <bool kLow>
HWY_INLINE void Transform2D(const int16_t* coefficients, VWide* rows) {
  const DWide d32;
  const hn::Rebind<int16_t, DWide> d16;
  VWide in[8];
  VWide work[8];
  for (int u = 0; u < 8; ++u) {
    in[u] =
        kLow && u >= 4 ? hn::Zero(d32) : hn::PromoteTo(d32, hn::LoadU(d16, coefficients + u * 8));
  }
  Pass<kFirstShift>(in, work);
  Transpose8(work);
  if (kLow) {
    for (int v = 4; v < 8; ++v) work[v] = hn::Zero(d32);
  }
  Pass<kSecondShift>(work, rows);
}

template <bool kLow>
HWY_INLINE void Transform2D(const int16_t* coefficients, V32 (*halves)[8]) {
  VWide rows[8];
  Transform2D<kLow>(coefficients, rows);
  for (int y = 0; y < 8; ++y) {
    halves[0][y] = hn::LowerHalf(D32(), rows[y]);
    halves[1][y] = hn::UpperHalf(D32(), rows[y]);
  }
}

template <bool kLow>
HWY_INLINE void Idct(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  const hn::Rebind<int16_t, DWide> d16;
  VWide rows[8];
  Transform2D<kLow>(coefficients, rows);
  for (int y = 0; y < 8; ++y) hn::StoreU(hn::DemoteTo(d16, rows[y]), d16, samples + y * stride);
}
#else
template <bool kLow>
HWY_INLINE void Transform2D(const int16_t* coefficients, V32 (*halves)[8]) {
  const D32 d32;
  const hn::Rebind<int16_t, D32> d16;
  // The first pass runs over the horizontal frequencies u, in two halves of vertical ones: the
  // stored row u holds the coefficients (v, u) for v = 0..7.
  V32 pass1[2][8];
  for (int half = 0; half < (kLow ? 1 : 2); ++half) {
    V32 in[8];
    for (int u = 0; u < 8; ++u) {
      in[u] = kLow && u >= 4 ? hn::Zero(d32)
                             : hn::PromoteTo(d32, hn::LoadU(d16, coefficients + u * 8 + half * 4));
    }
    Pass<kFirstShift>(in, pass1[half]);
  }
  // pass1[half][x] holds, for pixel column x, the values of vertical frequencies 4 half + 0..3.
  // Transposed, row v of the second pass holds the 8 columns x for one vertical frequency.
  V32 rows[2][8];  // rows[xhalf][v]: columns 4 xhalf + 0..3 of frequency v.
  for (int vhalf = 0; vhalf < (kLow ? 1 : 2); ++vhalf) {
    for (int xhalf = 0; xhalf < 2; ++xhalf) {
      V32 a = pass1[vhalf][xhalf * 4 + 0];
      V32 b = pass1[vhalf][xhalf * 4 + 1];
      V32 c = pass1[vhalf][xhalf * 4 + 2];
      V32 d = pass1[vhalf][xhalf * 4 + 3];
      Transpose4(a, b, c, d);
      rows[xhalf][vhalf * 4 + 0] = a;
      rows[xhalf][vhalf * 4 + 1] = b;
      rows[xhalf][vhalf * 4 + 2] = c;
      rows[xhalf][vhalf * 4 + 3] = d;
    }
  }
  if (kLow) {
    for (int xhalf = 0; xhalf < 2; ++xhalf) {
      for (int v = 4; v < 8; ++v) rows[xhalf][v] = hn::Zero(d32);
    }
  }
  for (int xhalf = 0; xhalf < 2; ++xhalf) Pass<kSecondShift>(rows[xhalf], halves[xhalf]);
}

template <bool kLow>
HWY_INLINE void Idct(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  const hn::Rebind<int16_t, D32> d16;
  V32 halves[2][8];
  Transform2D<kLow>(coefficients, halves);
  for (int xhalf = 0; xhalf < 2; ++xhalf) {
    for (int y = 0; y < 8; ++y) {
      hn::StoreU(hn::DemoteTo(d16, halves[xhalf][y]), d16, samples + y * stride + xhalf * 4);
    }
  }
}
#endif

void InverseDctTarget(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  Idct<false>(coefficients, samples, stride);
}

void InverseDctLowTarget(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  Idct<true>(coefficients, samples, stride);
}

// log2 of a box's samples.
template <int kBoxW, int kBoxH>
constexpr int kBoxLog = (kBoxW == 1   ? 0
                         : kBoxW == 2 ? 1
                                      : 2) +
                        (kBoxH == 2   ? 1
                         : kBoxH == 4 ? 2
                                      : 3);

#if KIT_JPEG_WIDE
// Box sums of the samples as 16-bit values (the full transform's saturation), then the quotient
// rounded toward zero: adding box - 1 to negative sums before the shift. A row of eight samples
// fills one vector, so each row of means takes one pass; the means of a row sit in every
// kBoxW-th lane and are gathered into the low ones before they are stored.
template <int kBoxW, int kBoxH, bool kLow>
HWY_INLINE void Means(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  const DWide d32;
  const hn::Rebind<int16_t, DWide> d16;
  constexpr int kLog = kBoxLog<kBoxW, kBoxH>;
  VWide rows[8];
  Transform2D<kLow>(coefficients, rows);
  const VWide low = hn::Set(d32, -32768);
  const VWide high = hn::Set(d32, 32767);
  const VWide round = hn::Set(d32, (1 << kLog) - 1);
  for (int r = 0; r < 8 / kBoxH; ++r) {
    VWide sum = hn::Min(hn::Max(rows[r * kBoxH], low), high);
    for (int y = 1; y < kBoxH; ++y) {
      sum = hn::Add(sum, hn::Min(hn::Max(rows[r * kBoxH + y], low), high));
    }
    if (kBoxW >= 2) sum = hn::Add(sum, hn::Shuffle2301(sum));
    if (kBoxW >= 4) sum = hn::Add(sum, hn::Shuffle1032(sum));
    const VWide negative = hn::ShiftRight<31>(sum);
    const auto mean =
        hn::DemoteTo(d16, hn::ShiftRight<kLog>(hn::Add(sum, hn::And(negative, round))));
    int16_t* out = samples + r * stride;
    if constexpr (kBoxW == 1) {
      hn::StoreU(mean, d16, out);
    } else if constexpr (kBoxW == 2) {
      const auto even = hn::ConcatEven(d16, mean, mean);
      const hn::Half<decltype(d16)> d4;
      hn::StoreU(hn::LowerHalf(d4, even), d4, out);
    } else {
      const auto even = hn::ConcatEven(d16, mean, mean);
      const auto fourth = hn::ConcatEven(d16, even, even);
      const hn::Half<hn::Half<decltype(d16)>> d2;
      hn::StoreU(hn::LowerHalf(d2, hn::LowerHalf(fourth)), d2, out);
    }
  }
}
#else
// Box sums of the samples as 16-bit values (the full transform's saturation), then the quotient
// rounded toward zero: adding box - 1 to negative sums before the shift.
template <int kBoxW, int kBoxH, bool kLow>
HWY_INLINE void Means(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  const D32 d32;
  const hn::Rebind<int16_t, D32> d16;
  constexpr int kLog = kBoxLog<kBoxW, kBoxH>;
  V32 halves[2][8];
  Transform2D<kLow>(coefficients, halves);
  const V32 low = hn::Set(d32, -32768);
  const V32 high = hn::Set(d32, 32767);
  const V32 round = hn::Set(d32, (1 << kLog) - 1);
  for (int xhalf = 0; xhalf < 2; ++xhalf) {
    for (int r = 0; r < 8 / kBoxH; ++r) {
      V32 sum = hn::Zero(d32);
      for (int y = 0; y < kBoxH; ++y) {
        sum = hn::Add(sum, hn::Min(hn::Max(halves[xhalf][r * kBoxH + y], low), high));
      }
      if (kBoxW >= 2) sum = hn::Add(sum, hn::Shuffle2301(sum));
      if (kBoxW >= 4) sum = hn::Add(sum, hn::Shuffle1032(sum));
      const V32 negative = hn::ShiftRight<31>(sum);
      const V32 mean = hn::ShiftRight<kLog>(hn::Add(sum, hn::And(negative, round)));
      int16_t* out = samples + r * stride;
      if (kBoxW == 1) {
        hn::StoreU(hn::DemoteTo(d16, mean), d16, out + 4 * xhalf);
      } else {
        alignas(16) int32_t lanes[4];
        hn::Store(mean, d32, lanes);
        if (kBoxW == 2) {
          out[2 * xhalf] = static_cast<int16_t>(lanes[0]);
          out[2 * xhalf + 1] = static_cast<int16_t>(lanes[2]);
        } else {
          out[xhalf] = static_cast<int16_t>(lanes[0]);
        }
      }
    }
  }
}
#endif

template <bool kLow>
HWY_INLINE void MeansOf(const int16_t* coefficients, int box_w, int box_h, int16_t* samples,
                        ptrdiff_t stride) {
  switch (box_w * 16 + box_h) {
    case 1 * 16 + 2:
      return Means<1, 2, kLow>(coefficients, samples, stride);
    case 2 * 16 + 2:
      return Means<2, 2, kLow>(coefficients, samples, stride);
    case 2 * 16 + 4:
      return Means<2, 4, kLow>(coefficients, samples, stride);
    case 4 * 16 + 4:
      return Means<4, 4, kLow>(coefficients, samples, stride);
    case 4 * 16 + 8:
      return Means<4, 8, kLow>(coefficients, samples, stride);
    default:
      return InverseDctMeansScalar(coefficients, box_w, box_h, samples, stride);
  }
}

void InverseDctMeansTarget(const int16_t* coefficients, bool low, int box_w, int box_h,
                           int16_t* samples, ptrdiff_t stride) {
  if (low) {
    MeansOf<true>(coefficients, box_w, box_h, samples, stride);
  } else {
    MeansOf<false>(coefficients, box_w, box_h, samples, stride);
  }
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {
namespace scalar {
// The same transform once more, for the scalar reference.
#include "kit/jpeg/idct_1d-inl.h"  // NOLINT(readability-duplicate-include)
}  // namespace scalar

HWY_EXPORT(InverseDctTarget);
HWY_EXPORT(InverseDctLowTarget);
HWY_EXPORT(InverseDctMeansTarget);

void InverseDct(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  KIT_DISPATCH(InverseDctTarget)(coefficients, samples, stride);
}

void InverseDctLow(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  KIT_DISPATCH(InverseDctLowTarget)(coefficients, samples, stride);
}

void InverseDctMeans(const int16_t* coefficients, int last, int box_w, int box_h, int16_t* samples,
                     ptrdiff_t stride) {
  KIT_DISPATCH(InverseDctMeansTarget)
  (coefficients, IsLowFrequency(last), box_w, box_h, samples, stride);
}

void InverseDctMeansScalar(const int16_t* coefficients, int box_w, int box_h, int16_t* samples,
                           ptrdiff_t stride) {
  int16_t full[64];
  InverseDctScalar(coefficients, full, 8);
  for (int r = 0; r < 8 / box_h; ++r) {
    for (int c = 0; c < 8 / box_w; ++c) {
      int32_t sum = 0;
      for (int y = 0; y < box_h; ++y) {
        for (int x = 0; x < box_w; ++x) sum += full[(r * box_h + y) * 8 + c * box_w + x];
      }
      samples[r * stride + c] = static_cast<int16_t>(sum / (box_w * box_h));
    }
  }
}

namespace {

// The scalar transform computes in 32 bits that wrap, as the SIMD lanes do: coefficients of a
// corrupt stream may reach the whole 16-bit range, where the products and sums of the transform
// pass 32 bits.
struct Wrapping {
  uint32_t bits;
  friend Wrapping operator+(Wrapping a, Wrapping b) { return {a.bits + b.bits}; }
  friend Wrapping operator-(Wrapping a, Wrapping b) { return {a.bits - b.bits}; }
};

Wrapping Multiply(Wrapping v, int32_t c) { return {v.bits * static_cast<uint32_t>(c)}; }

template <int kShift>
int32_t Descale(Wrapping v) {
  return static_cast<int32_t>(v.bits + (1u << (kShift - 1))) >> kShift;
}

}  // namespace

void InverseDctScalar(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  constexpr int kFirstShift = scalar::idct::kConstBits - scalar::idct::kPass1Bits;
  constexpr int kSecondShift = scalar::idct::kConstBits + scalar::idct::kPass1Bits + 3;
  Wrapping work[64];  // work[x * 8 + v] after the first pass.
  for (int v = 0; v < 8; ++v) {
    Wrapping in[8];
    Wrapping out[8];
    for (int u = 0; u < 8; ++u) in[u] = {static_cast<uint32_t>(coefficients[u * 8 + v])};
    scalar::idct::Transform(in, out, Multiply, [](Wrapping sum) -> Wrapping {
      return {static_cast<uint32_t>(Descale<kFirstShift>(sum))};
    });
    for (int x = 0; x < 8; ++x) work[x * 8 + v] = out[x];
  }
  for (int x = 0; x < 8; ++x) {
    Wrapping out[8];
    scalar::idct::Transform(work + x * 8, out, Multiply, [](Wrapping sum) -> Wrapping {
      return {static_cast<uint32_t>(Descale<kSecondShift>(sum))};
    });
    for (int y = 0; y < 8; ++y) {
      const int32_t value = static_cast<int32_t>(out[y].bits);
      samples[y * stride + x] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
  }
}

void ReduceBlock(const int16_t* coefficients, int scale, int valid_rows, int16_t* samples,
                 ptrdiff_t stride) {
  const int rows = std::clamp(valid_rows, 1, 8);
  if (scale == 8 && rows == 8) {
    samples[0] = static_cast<int16_t>(coefficients[0] >> 3);
    return;
  }
  alignas(16) int16_t full[64];
  InverseDct(coefficients, full, 8);
  auto at = [&](int y, int x) -> int32_t { return full[std::min(y, rows - 1) * 8 + x]; };
  if (scale == 2) {
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        const int16_t left = static_cast<int16_t>(at(2 * i, 2 * j) + at(2 * i + 1, 2 * j));
        const int16_t right = static_cast<int16_t>(at(2 * i, 2 * j + 1) + at(2 * i + 1, 2 * j + 1));
        samples[i * stride + j] = static_cast<int16_t>((left + 3 + right) >> 2);
      }
    }
  } else if (scale == 4) {
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        int32_t sum = 0;
        for (int y = 0; y < 4; ++y) {
          for (int x = 0; x < 4; ++x) sum += at(4 * i + y, 4 * j + x);
        }
        samples[i * stride + j] = static_cast<int16_t>((sum + 15) >> 4);
      }
    }
  } else {
    int32_t sum = 0;
    for (int i = 0; i < rows * 8; ++i) sum += full[i];
    samples[0] = static_cast<int16_t>(sum / (rows * 8));
  }
}

}  // namespace kit::jpeg
#endif
