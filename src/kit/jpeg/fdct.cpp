#include "kit/jpeg/fdct.h"

#include <algorithm>
#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/jpeg/fdct.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"
#include "kit/jpeg/tables.h"

#ifndef KIT_JPEG_FDCT_CONSTANTS
#define KIT_JPEG_FDCT_CONSTANTS
namespace kit::jpeg::fdct {
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// One 8-point transform; the first pass keeps kPass1Bits more bits, the second leaves the
// coefficients scaled by 8.
template <bool kFirst, class T, class Mul, class Shl, class Descale>
inline void Transform(const T* d, T* out, Mul mul, Shl shl, Descale descale) {
  const T tmp0 = d[0] + d[7];
  T tmp7 = d[0] - d[7];
  const T tmp1 = d[1] + d[6];
  T tmp6 = d[1] - d[6];
  const T tmp2 = d[2] + d[5];
  T tmp5 = d[2] - d[5];
  const T tmp3 = d[3] + d[4];
  T tmp4 = d[3] - d[4];
  const T tmp10 = tmp0 + tmp3;
  const T tmp13 = tmp0 - tmp3;
  const T tmp11 = tmp1 + tmp2;
  const T tmp12 = tmp1 - tmp2;
  constexpr int kEvenShift = kFirst ? 0 : kPass1Bits;
  constexpr int kOddShift = kFirst ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  if constexpr (kFirst) {
    out[0] = shl(tmp10 + tmp11);
    out[4] = shl(tmp10 - tmp11);
  } else {
    out[0] = descale(tmp10 + tmp11, kEvenShift);
    out[4] = descale(tmp10 - tmp11, kEvenShift);
  }
  T z1 = mul(tmp12 + tmp13, 4433);
  out[2] = descale(z1 + mul(tmp13, 6270), kOddShift);
  out[6] = descale(z1 + mul(tmp12, -15137), kOddShift);
  z1 = tmp4 + tmp7;
  T z2 = tmp5 + tmp6;
  T z3 = tmp4 + tmp6;
  T z4 = tmp5 + tmp7;
  const T z5 = mul(z3 + z4, 9633);
  tmp4 = mul(tmp4, 2446);
  tmp5 = mul(tmp5, 16819);
  tmp6 = mul(tmp6, 25172);
  tmp7 = mul(tmp7, 12299);
  z1 = mul(z1, -7373);
  z2 = mul(z2, -20995);
  z3 = mul(z3, -16069) + z5;
  z4 = mul(z4, -3196) + z5;
  out[7] = descale(tmp4 + z1 + z3, kOddShift);
  out[5] = descale(tmp5 + z2 + z4, kOddShift);
  out[3] = descale(tmp6 + z2 + z3, kOddShift);
  out[1] = descale(tmp7 + z1 + z4, kOddShift);
}
}  // namespace kit::jpeg::fdct
#endif

HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

void ForwardDctTarget(const int16_t* samples, ptrdiff_t stride, const ForwardQuantTable& table,
                      int16_t* coefficients) {
  ForwardDctQuantiseScalar(samples, stride, table, coefficients);
}

#else

using D32 = hn::FixedTag<int32_t, 4>;
using V32 = hn::Vec<D32>;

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

template <bool kFirst>
HWY_INLINE void Pass(const V32* in, V32* out) {
  const D32 d32;
  fdct::Transform<kFirst>(
      in, out, [&](V32 v, int32_t c) { return hn::Mul(v, hn::Set(d32, c)); },
      [](V32 v) { return hn::ShiftLeft<fdct::kPass1Bits>(v); },
      [&](V32 v, int shift) {
        return hn::ShiftRightSame(hn::Add(v, hn::Set(d32, (1 << shift) >> 1)), shift);
      });
}

void ForwardDctTarget(const int16_t* samples, ptrdiff_t stride, const ForwardQuantTable& table,
                      int16_t* coefficients) {
  const D32 d32;
  const hn::Rebind<int16_t, D32> d16;
  const hn::Rebind<float, D32> df;
  // Pass over the rows y, for pixel columns in two halves: out[v] holds frequency v.
  V32 pass1[2][8];
  for (int half = 0; half < 2; ++half) {
    V32 in[8];
    for (int y = 0; y < 8; ++y) in[y] = hn::PromoteTo(d32, hn::LoadU(d16, samples + y * stride + half * 4));
    Pass<true>(in, pass1[half]);
  }
  V32 columns[2][8];  // columns[vhalf][x]: frequencies 4 vhalf + 0..3 of pixel column x.
  for (int xhalf = 0; xhalf < 2; ++xhalf) {
    for (int vhalf = 0; vhalf < 2; ++vhalf) {
      V32 a = pass1[xhalf][vhalf * 4 + 0];
      V32 b = pass1[xhalf][vhalf * 4 + 1];
      V32 c = pass1[xhalf][vhalf * 4 + 2];
      V32 d = pass1[xhalf][vhalf * 4 + 3];
      Transpose4(a, b, c, d);
      columns[vhalf][xhalf * 4 + 0] = a;
      columns[vhalf][xhalf * 4 + 1] = b;
      columns[vhalf][xhalf * 4 + 2] = c;
      columns[vhalf][xhalf * 4 + 3] = d;
    }
  }
  const auto half = hn::Set(df, 0.5f);
  for (int vhalf = 0; vhalf < 2; ++vhalf) {
    V32 out[8];
    Pass<false>(columns[vhalf], out);
    for (int u = 0; u < 8; ++u) {
      const int index = u * 8 + vhalf * 4;
      const auto value = hn::ConvertTo(df, out[u]);
      const auto scaled = hn::Mul(hn::Abs(value), hn::Load(df, table.reciprocal.data() + index));
      const auto magnitude = hn::ConvertTo(d32, hn::Add(scaled, half));
      const auto signed_value = hn::IfThenElse(hn::Lt(out[u], hn::Zero(d32)),
                                               hn::Neg(magnitude), magnitude);
      hn::StoreU(hn::DemoteTo(d16, signed_value), d16, coefficients + index);
    }
  }
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {

HWY_EXPORT(ForwardDctTarget);

ForwardQuantTable PrepareForwardQuant(const uint16_t* values) {
  ForwardQuantTable table;
  for (int k = 0; k < 64; ++k) {
    table.reciprocal[kZigZagTransposed[k]] = 1.0f / (8.0f * values[k]);
  }
  return table;
}

void ForwardDctQuantise(const int16_t* samples, ptrdiff_t stride, const ForwardQuantTable& table,
                        int16_t* coefficients) {
  KIT_DISPATCH(ForwardDctTarget)(samples, stride, table, coefficients);
}

void ForwardDctQuantiseScalar(const int16_t* samples, ptrdiff_t stride,
                              const ForwardQuantTable& table, int16_t* coefficients) {
  auto mul = [](int32_t v, int32_t c) { return v * c; };
  auto shl = [](int32_t v) { return v << fdct::kPass1Bits; };
  auto descale = [](int32_t v, int shift) { return (v + ((1 << shift) >> 1)) >> shift; };
  int32_t work[64];  // work[x * 8 + v]
  for (int x = 0; x < 8; ++x) {
    int32_t in[8];
    int32_t out[8];
    for (int y = 0; y < 8; ++y) in[y] = samples[y * stride + x];
    fdct::Transform<true>(in, out, mul, shl, descale);
    for (int v = 0; v < 8; ++v) work[x * 8 + v] = out[v];
  }
  for (int v = 0; v < 8; ++v) {
    int32_t in[8];
    int32_t out[8];
    for (int x = 0; x < 8; ++x) in[x] = work[x * 8 + v];
    fdct::Transform<false>(in, out, mul, shl, descale);
    for (int u = 0; u < 8; ++u) {
      const int index = u * 8 + v;
      const float scaled = std::fabs(static_cast<float>(out[u])) * table.reciprocal[index];
      const int32_t magnitude = static_cast<int32_t>(scaled + 0.5f);
      const int32_t value = out[u] < 0 ? -magnitude : magnitude;
      coefficients[index] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
  }
}

}  // namespace kit::jpeg
#endif
