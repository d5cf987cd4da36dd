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

#if HWY_TARGET == HWY_SCALAR

void InverseDctTarget(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  InverseDctScalar(coefficients, samples, stride);
}

#else

using D32 = hn::FixedTag<int32_t, 4>;
using V32 = hn::Vec<D32>;

template <int kShift>
HWY_INLINE V32 Descale(V32 v) {
  return hn::ShiftRight<kShift>(hn::Add(v, hn::Set(D32(), 1 << (kShift - 1))));
}

template <int kShift>
HWY_INLINE void Pass(const V32* in, V32* out) {
  idct::Transform(
      in, out, [](V32 v, int32_t c) { return hn::Mul(v, hn::Set(D32(), c)); },
      [](V32 v) { return Descale<kShift>(v); });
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

void InverseDctTarget(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  const D32 d32;
  const hn::Rebind<int16_t, D32> d16;
  // The first pass runs over the horizontal frequencies u, in two halves of vertical ones: the
  // stored row u holds the coefficients (v, u) for v = 0..7.
  V32 pass1[2][8];
  for (int half = 0; half < 2; ++half) {
    V32 in[8];
    for (int u = 0; u < 8; ++u) {
      in[u] = hn::PromoteTo(d32, hn::LoadU(d16, coefficients + u * 8 + half * 4));
    }
    Pass<idct::kConstBits - idct::kPass1Bits>(in, pass1[half]);
  }
  // pass1[half][x] holds, for pixel column x, the values of vertical frequencies 4 half + 0..3.
  // Transposed, row v of the second pass holds the 8 columns x for one vertical frequency.
  V32 rows[2][8];  // rows[xhalf][v]: columns 4 xhalf + 0..3 of frequency v.
  for (int vhalf = 0; vhalf < 2; ++vhalf) {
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
  for (int xhalf = 0; xhalf < 2; ++xhalf) {
    V32 out[8];
    Pass<idct::kConstBits + idct::kPass1Bits + 3>(rows[xhalf], out);
    for (int y = 0; y < 8; ++y) {
      hn::StoreU(hn::DemoteTo(d16, out[y]), d16, samples + y * stride + xhalf * 4);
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
#include "kit/jpeg/idct_1d-inl.h"
}  // namespace scalar

HWY_EXPORT(InverseDctTarget);

void InverseDct(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  KIT_DISPATCH(InverseDctTarget)(coefficients, samples, stride);
}

void InverseDctScalar(const int16_t* coefficients, int16_t* samples, ptrdiff_t stride) {
  auto mul = [](int32_t v, int32_t c) { return v * c; };
  int32_t work[64];  // work[x * 8 + v] after the first pass.
  for (int v = 0; v < 8; ++v) {
    int32_t in[8];
    int32_t out[8];
    for (int u = 0; u < 8; ++u) in[u] = coefficients[u * 8 + v];
    constexpr int kShift = scalar::idct::kConstBits - scalar::idct::kPass1Bits;
    scalar::idct::Transform(in, out, mul,
                            [](int32_t x) { return (x + (1 << (kShift - 1))) >> kShift; });
    for (int x = 0; x < 8; ++x) work[x * 8 + v] = out[x];
  }
  for (int x = 0; x < 8; ++x) {
    int32_t out[8];
    constexpr int kShift = scalar::idct::kConstBits + scalar::idct::kPass1Bits + 3;
    scalar::idct::Transform(work + x * 8, out, mul,
                            [](int32_t value) { return (value + (1 << (kShift - 1))) >> kShift; });
    for (int y = 0; y < 8; ++y) {
      samples[y * stride + x] = static_cast<int16_t>(std::clamp(out[y], -32768, 32767));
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
