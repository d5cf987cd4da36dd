#include "kit/jpeg/fdct.h"

#include <algorithm>
#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/jpeg/fdct.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"
#include "kit/jpeg/tables.h"

HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
#include "kit/jpeg/fdct_1d-inl.h"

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
    for (int y = 0; y < 8; ++y)
      in[y] = hn::PromoteTo(d32, hn::LoadU(d16, samples + y * stride + half * 4));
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
      const auto signed_value =
          hn::IfThenElse(hn::Lt(out[u], hn::Zero(d32)), hn::Neg(magnitude), magnitude);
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
namespace scalar {
#include "kit/jpeg/fdct_1d-inl.h"
}  // namespace scalar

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
  auto shl = [](int32_t v) { return v << scalar::fdct::kPass1Bits; };
  auto descale = [](int32_t v, int shift) { return (v + ((1 << shift) >> 1)) >> shift; };
  int32_t work[64];  // work[x * 8 + v]
  for (int x = 0; x < 8; ++x) {
    int32_t in[8];
    int32_t out[8];
    for (int y = 0; y < 8; ++y) in[y] = samples[y * stride + x];
    scalar::fdct::Transform<true>(in, out, mul, shl, descale);
    for (int v = 0; v < 8; ++v) work[x * 8 + v] = out[v];
  }
  for (int v = 0; v < 8; ++v) {
    int32_t in[8];
    int32_t out[8];
    for (int x = 0; x < 8; ++x) in[x] = work[x * 8 + v];
    scalar::fdct::Transform<false>(in, out, mul, shl, descale);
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
