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

// The two passes, leaving 32-bit samples in halves[xhalf][y]: row y, columns 4 xhalf + 0..3.
// With kLow, every coefficient outside the top-left 4x4 is zero: the terms they feed are zero
// exactly (a descaled zero is zero), so leaving them out changes no sample.
#if KIT_JPEG_WIDE
// The 16-bit form: both passes as sums of products of pairs of 16-bit inputs with 16-bit weights
// (idct::kEvenWeights, kOddWeights), one multiply-add per pair, eight transforms at a time. The
// products and sums are those of the 32-bit form modulo 2^32, so the form gives its bits as long
// as the inputs of the second pass, the first pass's outputs, fit 16 bits.
//
// A first-pass output is (s + 2^10) >> 11 with |s| <= M * kWeightBound for coefficients of
// magnitude at most M. With M * kWeightBound <= 2^26 - 1025 it lies in [-2^15, 2^15 - 1]; the
// largest such M is kPairsLimit. The second pass's sums then stay below 2^15 * kWeightBound + 2^17
// < 2^31 and its samples below 7653 in magnitude, so the 16-bit clamp of the samples never acts.
constexpr int kPairsLimit = ((1 << 26) - 1025) / idct::kWeightBound;
static_assert(kPairsLimit == 1096);
static_assert((int64_t{1} << 15) * idct::kWeightBound + (1 << 17) < int64_t{1} << 31);
static_assert(((int64_t{1} << 15) * idct::kWeightBound + (1 << 17)) >> 18 < 32767);

using D16 = hn::Repartition<int16_t, DWide>;
using V16 = hn::Vec<D16>;

// Whether every coefficient's magnitude is at most kPairsLimit. With kLow only the first four rows
// can hold any other than zero. The magnitudes compare as unsigned, so that -32768, whose
// absolute value wraps to itself, counts as 32768.
template <bool kLow>
HWY_INLINE bool FitsPairs(const int16_t* coefficients) {
  const D16 d;
  const hn::RebindToUnsigned<D16> du;
  auto magnitude = [&](int row) {
    return hn::BitCast(du, hn::Abs(hn::LoadU(d, coefficients + row * 8)));
  };
  auto largest = hn::Max(magnitude(0), magnitude(2));
  if (!kLow) largest = hn::Max(largest, hn::Max(magnitude(4), magnitude(6)));
  const auto excess = hn::SaturatedSub(largest, hn::Set(du, uint16_t{kPairsLimit}));
  return hn::AllTrue(du, hn::Eq(excess, hn::Zero(du)));
}

// sum + first * pairs[2 i] + second * pairs[2 i + 1] in lane i.
HWY_INLINE VWide MulPairs(V16 pairs, int32_t first, int32_t second, VWide sum) {
  const DWide d32;
  const uint32_t weights =
      (static_cast<uint32_t>(second) << 16) | (static_cast<uint32_t>(first) & 0xFFFFu);
  VWide odd = hn::Zero(d32);
  sum = hn::ReorderWidenMulAccumulate(
      d32, pairs, hn::BitCast(D16(), hn::Set(d32, static_cast<int32_t>(weights))), sum, odd);
  return hn::RearrangeToOddPlusEven(sum, odd);
}

HWY_INLINE VWide MulPairs(V16 pairs, int32_t first, int32_t second) {
  return MulPairs(pairs, first, second, hn::Zero(DWide()));
}

// Lane i of p04 holds inputs 0 and 4 of transform i, and so on; outputs descaled by kShift. The
// rounding joins the even parts, which each output takes once.
template <int kShift>
HWY_INLINE void PassPairs(V16 p04, V16 p26, V16 p15, V16 p37, VWide* out) {
  using idct::kEvenWeights;
  using idct::kOddWeights;
  const VWide round = hn::Set(DWide(), 1 << (kShift - 1));
  const VWide sum = MulPairs(p04, kEvenWeights[0][0], kEvenWeights[0][2], round);
  const VWide difference = MulPairs(p04, kEvenWeights[1][0], kEvenWeights[1][2], round);
  const VWide turn0 = MulPairs(p26, kEvenWeights[0][1], kEvenWeights[0][3]);
  const VWide turn1 = MulPairs(p26, kEvenWeights[1][1], kEvenWeights[1][3]);
  const VWide even[4] = {hn::Add(sum, turn0), hn::Add(difference, turn1),
                         hn::Sub(difference, turn1), hn::Sub(sum, turn0)};
  for (int k = 0; k < 4; ++k) {
    const VWide odd = MulPairs(p37, kOddWeights[k][1], kOddWeights[k][3],
                               MulPairs(p15, kOddWeights[k][0], kOddWeights[k][2]));
    out[k] = hn::ShiftRight<kShift>(hn::Add(even[k], odd));
    out[7 - k] = hn::ShiftRight<kShift>(hn::Sub(even[k], odd));
  }
}

// The same with inputs 4 to 7 zero: lane i of p02 holds inputs 0 and 2, of p13 inputs 1 and 3.
template <int kShift>
HWY_INLINE void PassPairsLow(V16 p02, V16 p13, VWide* out) {
  using idct::kEvenWeights;
  using idct::kOddWeights;
  const VWide round = hn::Set(DWide(), 1 << (kShift - 1));
  for (int k = 0; k < 4; ++k) {
    const VWide even = MulPairs(p02, kEvenWeights[k][0], kEvenWeights[k][1], round);
    const VWide odd = MulPairs(p13, kOddWeights[k][0], kOddWeights[k][1]);
    out[k] = hn::ShiftRight<kShift>(hn::Add(even, odd));
    out[7 - k] = hn::ShiftRight<kShift>(hn::Sub(even, odd));
  }
}

// The first pass runs its transforms in the lanes in the order 0, 4, 1, 5, 2, 6, 3, 7 of their
// columns, so that a pack of two of its outputs gives the pairs of columns that the second pass
// takes.
//
// Coefficient rows a and b as pairs, lane i holding column i of that order of both; the same for
// rows a + 1 and b + 1. A load takes two rows; the interleaves work within 128-bit blocks, the
// concatenations bring the halves of one pair of rows together.
HWY_INLINE void LoadPairs(const int16_t* coefficients, int a, int b, V16& pairs, V16& next) {
  const D16 d;
  const DWide d32;
  const V16 first = hn::LoadU(d, coefficients + a * 8);
  const V16 second = hn::LoadU(d, coefficients + b * 8);
  // Columns 0..3 and 4..7, in each block one pair of rows.
  const VWide left = hn::BitCast(d32, hn::InterleaveLower(d, first, second));
  const VWide right = hn::BitCast(d32, hn::InterleaveUpper(d, first, second));
  // Columns 0, 4, 1, 5 and 2, 6, 3, 7.
  const V16 low = hn::BitCast(d, hn::InterleaveLower(d32, left, right));
  const V16 high = hn::BitCast(d, hn::InterleaveUpper(d32, left, right));
  pairs = hn::ConcatLowerLower(d, high, low);
  next = hn::ConcatUpperUpper(d, high, low);
}

// From the first pass's outputs (out[x], in the lanes the columns of output x in that order, each
// within 16 bits), the second pass's pairs: lane x of p04 holds columns 0 and 4 of output x, and so
// on. Packing outputs x and x + 2 gives, in 32-bit units, (x: 0 4, 1 5; x + 2: 0 4, 1 5) in the low
// block and the same for columns 2 6, 3 7 in the high one; two interleaves order the units by x,
// and the concatenations join x = 0..3 and 4..7.
HWY_INLINE void PairsOfColumns(const VWide* out, V16& p04, V16& p26, V16& p15, V16& p37) {
  const D16 d;
  const DWide d32;
  const hn::Repartition<int64_t, DWide> d64;
  hn::Vec<decltype(d64)> even[2];  // Per group of four x: 0 4 (low block), 2 6 (high).
  hn::Vec<decltype(d64)> odd[2];   // 1 5 and 3 7.
  for (int group = 0; group < 2; ++group) {
    const VWide* o = out + 4 * group;
    const VWide k02 = hn::BitCast(d32, hn::ReorderDemote2To(d, o[0], o[2]));
    const VWide k13 = hn::BitCast(d32, hn::ReorderDemote2To(d, o[1], o[3]));
    const auto front = hn::BitCast(d64, hn::InterleaveLower(d32, k02, k13));  // x 0 1
    const auto back = hn::BitCast(d64, hn::InterleaveUpper(d32, k02, k13));   // x 2 3
    even[group] = hn::InterleaveLower(d64, front, back);
    odd[group] = hn::InterleaveUpper(d64, front, back);
  }
  p04 = hn::BitCast(d, hn::ConcatLowerLower(d64, even[1], even[0]));
  p26 = hn::BitCast(d, hn::ConcatUpperUpper(d64, even[1], even[0]));
  p15 = hn::BitCast(d, hn::ConcatLowerLower(d64, odd[1], odd[0]));
  p37 = hn::BitCast(d, hn::ConcatUpperUpper(d64, odd[1], odd[0]));
}

// Lane i holds the low 16 bits of lane i of a, then those of b.
HWY_INLINE V16 Pair(V16 a, V16 b) {
  const D16 d;
  const DWide d32;
  return hn::OddEven(hn::BitCast(d, hn::ShiftLeft<16>(hn::BitCast(d32, b))), a);
}

// The 16-bit form, for coefficients that FitsPairs accepts.
template <bool kLow>
HWY_INLINE void Transform2DPairs(const int16_t* coefficients, VWide* rows) {
  VWide work[8];
  V16 p04;
  V16 p15;
  V16 p26;
  V16 p37;
  if (kLow) {
    V16 p02;
    V16 p13;
    LoadPairs(coefficients, 0, 2, p02, p13);
    PassPairsLow<kFirstShift>(p02, p13, work);
    // Columns 4 to 7 are zero: the pairs with them hold the columns 0 to 3 alone.
    PairsOfColumns(work, p04, p26, p15, p37);
    PassPairsLow<kSecondShift>(Pair(p04, p26), Pair(p15, p37), rows);
  } else {
    LoadPairs(coefficients, 0, 4, p04, p15);
    LoadPairs(coefficients, 2, 6, p26, p37);
    PassPairs<kFirstShift>(p04, p26, p15, p37, work);
    PairsOfColumns(work, p04, p26, p15, p37);
    PassPairs<kSecondShift>(p04, p26, p15, p37, rows);
  }
}

// The 32-bit form, for any coefficients.
template <bool kLow>
HWY_INLINE void Transform2DWide(const int16_t* coefficients, VWide* rows) {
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

template <bool kLow, bool kPairs>
HWY_INLINE void Transform2D(const int16_t* coefficients, VWide* rows) {
  if (kPairs) {
    Transform2DPairs<kLow>(coefficients, rows);
  } else {
    Transform2DWide<kLow>(coefficients, rows);
  }
}

// Two vectors of 32-bit values as 16-bit ones (saturated), a's in the low block and b's in the
// high one: the pack interleaves their halves, the lookup puts them back in order.
HWY_INLINE V16 DemoteTwo(VWide a, VWide b) {
  const DWide d32;
  alignas(32) static constexpr int32_t kHalves[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  const VWide packed = hn::BitCast(d32, hn::ReorderDemote2To(D16(), a, b));
  return hn::BitCast(D16(), hn::TableLookupLanes(packed, hn::SetTableIndices(d32, kHalves)));
}

template <bool kLow, bool kPairs>
HWY_INLINE void Idct(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  const hn::Half<D16> d8;
  VWide rows[8];
  Transform2D<kLow, kPairs>(coefficients, rows);
  for (int y = 0; y < 8; y += 2) {
    const V16 two = DemoteTwo(rows[y], rows[y + 1]);
    hn::StoreU(hn::LowerHalf(d8, two), d8, samples + y * stride);
    hn::StoreU(hn::UpperHalf(d8, two), d8, samples + (y + 1) * stride);
  }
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

template <bool kLow, bool kPairs>
HWY_INLINE void Idct(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  static_assert(!kPairs, "the 16-bit form needs 256-bit vectors");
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

// The 16-bit form where the target has it and the coefficients allow it, else the 32-bit one.
template <bool kLow>
HWY_INLINE void IdctOf(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
#if KIT_JPEG_WIDE
  if (FitsPairs<kLow>(coefficients)) return Idct<kLow, true>(coefficients, samples, stride);
#endif
  Idct<kLow, false>(coefficients, samples, stride);
}

void InverseDctTarget(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  IdctOf<false>(coefficients, samples, stride);
}

void InverseDctLowTarget(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  IdctOf<true>(coefficients, samples, stride);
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
// Box sums of the samples as 16-bit values (the full transform's saturation; the 16-bit form's
// samples need no clamp, see kPairsLimit), then the quotient rounded toward zero: adding box - 1
// to negative sums before the shift. A row of eight samples fills one vector; the sums of its
// boxes sit in every kBoxW-th lane. Two rows of box sums share a vector, the first in the even
// lanes and the second in the odd ones, so that one quotient, pack and lookup serve both.
template <int kBoxW, int kBoxH, bool kLow, bool kPairs>
HWY_INLINE void Means(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  const DWide d32;
  constexpr int kLog = kBoxLog<kBoxW, kBoxH>;
  constexpr int kRows = 8 / kBoxH;
  VWide rows[8];
  Transform2D<kLow, kPairs>(coefficients, rows);
  const VWide low = hn::Set(d32, -32768);
  const VWide high = hn::Set(d32, 32767);
  auto clamp = [&](VWide v) { return kPairs ? v : hn::Min(hn::Max(v, low), high); };
  VWide sums[kRows];
  for (int r = 0; r < kRows; ++r) {
    VWide sum = clamp(rows[r * kBoxH]);
    for (int y = 1; y < kBoxH; ++y) sum = hn::Add(sum, clamp(rows[r * kBoxH + y]));
    if (kBoxW >= 2) sum = hn::Add(sum, hn::Shuffle2301(sum));
    if (kBoxW >= 4) sum = hn::Add(sum, hn::Shuffle1032(sum));
    sums[r] = sum;
  }
  const VWide round = hn::Set(d32, (1 << kLog) - 1);
  auto quotient = [&](VWide sum) {
    return hn::ShiftRight<kLog>(hn::Add(sum, hn::And(hn::ShiftRight<31>(sum), round)));
  };
  const hn::Half<D16> d8;
  if constexpr (kBoxW == 1) {
    for (int r = 0; r < kRows; r += 2) {
      const V16 two = DemoteTwo(quotient(sums[r]), quotient(sums[r + 1]));
      hn::StoreU(hn::LowerHalf(d8, two), d8, samples + r * stride);
      hn::StoreU(hn::UpperHalf(d8, two), d8, samples + (r + 1) * stride);
    }
  } else {
    // The lookup brings each row's means together: lanes (0 2 4 6) (1 3 5 7) for two rows of
    // four, (0 4) (1 5) for two rows of two.
    alignas(32) static constexpr int32_t kOrders[2][8] = {{0, 2, 4, 6, 1, 3, 5, 7},
                                                          {0, 4, 1, 5, 2, 6, 3, 7}};
    const auto order = hn::SetTableIndices(d32, kOrders[kBoxW / 4]);
    VWide merged[(kRows + 1) / 2];
    for (int r = 0; r < kRows; r += 2) {
      const VWide both = kRows == 1 ? sums[0] : hn::OddEven(sums[r + 1], sums[r]);
      merged[r / 2] = hn::TableLookupLanes(quotient(both), order);
    }
    if constexpr (kBoxW == 2) {
      // Rows 0 and 2 in the low block, 1 and 3 in the high one (with two rows, each twice).
      const V16 packed = hn::ReorderDemote2To(D16(), merged[0], merged[kRows == 4 ? 1 : 0]);
      const hn::Half<decltype(d8)> d4;
      const auto front = hn::LowerHalf(d8, packed);
      const auto back = hn::UpperHalf(d8, packed);
      hn::StoreU(hn::LowerHalf(d4, front), d4, samples);
      hn::StoreU(hn::LowerHalf(d4, back), d4, samples + stride);
      if (kRows == 4) {
        hn::StoreU(hn::UpperHalf(d4, front), d4, samples + 2 * stride);
        hn::StoreU(hn::UpperHalf(d4, back), d4, samples + 3 * stride);
      }
    } else {
      // Lanes 0 1 row 0, lanes 2 3 row 1.
      const V16 packed = hn::ReorderDemote2To(D16(), merged[0], merged[0]);
      const auto front = hn::LowerHalf(d8, packed);
      const hn::Half<hn::Half<decltype(d8)>> d2;
      hn::StoreU(hn::LowerHalf(d2, hn::LowerHalf(front)), d2, samples);
      if (kRows == 2) {
        const hn::Half<decltype(d8)> d4;
        const hn::Repartition<int32_t, decltype(d8)> d4x32;
        const auto second = hn::BitCast(d8, hn::Shuffle2301(hn::BitCast(d4x32, front)));
        hn::StoreU(hn::LowerHalf(d2, hn::LowerHalf(d4, second)), d2, samples + stride);
      }
    }
  }
}
#else
// Box sums of the samples as 16-bit values (the full transform's saturation), then the quotient
// rounded toward zero: adding box - 1 to negative sums before the shift.
template <int kBoxW, int kBoxH, bool kLow, bool kPairs>
HWY_INLINE void Means(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  static_assert(!kPairs, "the 16-bit form needs 256-bit vectors");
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

template <bool kLow, bool kPairs>
HWY_INLINE void MeansOf(const int16_t* coefficients, int box_w, int box_h, int16_t* samples,
                        ptrdiff_t stride) {
  switch (box_w * 16 + box_h) {
    case 1 * 16 + 2:
      return Means<1, 2, kLow, kPairs>(coefficients, samples, stride);
    case 2 * 16 + 2:
      return Means<2, 2, kLow, kPairs>(coefficients, samples, stride);
    case 2 * 16 + 4:
      return Means<2, 4, kLow, kPairs>(coefficients, samples, stride);
    case 4 * 16 + 4:
      return Means<4, 4, kLow, kPairs>(coefficients, samples, stride);
    case 4 * 16 + 8:
      return Means<4, 8, kLow, kPairs>(coefficients, samples, stride);
    default:
      return InverseDctMeansScalar(coefficients, box_w, box_h, samples, stride);
  }
}

template <bool kLow>
HWY_INLINE void MeansOf(const int16_t* coefficients, int box_w, int box_h, int16_t* samples,
                        ptrdiff_t stride) {
#if KIT_JPEG_WIDE
  if (FitsPairs<kLow>(coefficients)) {
    return MeansOf<kLow, true>(coefficients, box_w, box_h, samples, stride);
  }
#endif
  MeansOf<kLow, false>(coefficients, box_w, box_h, samples, stride);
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
