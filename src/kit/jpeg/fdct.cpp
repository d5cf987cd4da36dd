/*
 * Transforms 8x8 sample blocks into quantised coefficients and reports which are non-zero. The
 * part before HWY_ONCE is compiled once per instruction set, while the rest, compiled once, holds
 * the table preparation, the dispatching entry points and the scalar reference.
 * PrepareForwardQuant must run first, since both the vector and scalar paths multiply by its
 * reciprocals instead of dividing.
 */
#include "kit/jpeg/fdct.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#undef HWY_TARGET_INCLUDE
// Must name this very file, because foreach_target.h includes it again for each further target.
#define HWY_TARGET_INCLUDE "kit/jpeg/fdct.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"
#include "kit/jpeg/tables.h"

HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
#include "kit/jpeg/fdct-inl.h"

uint64_t ForwardDctTarget(const int16_t* samples, ptrdiff_t stride, const ForwardQuantTable& table,
                          int16_t* coefficients) {
  return ForwardDctBlock(samples, stride, table, coefficients);
}

// ZigZagMask exists only in the vector branch of fdct-inl.h, so the scalar target needs its own
// route.
uint64_t NonZeroMaskTarget(const int16_t* coefficients) {
#if HWY_TARGET == HWY_SCALAR
  return NonZeroMaskScalar(coefficients);
#else
  return ZigZagMask(coefficients);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {
namespace scalar {
// The same transform once more, for the scalar reference.
#include "kit/jpeg/fdct_1d-inl.h"  // NOLINT(readability-duplicate-include)
}  // namespace scalar

HWY_EXPORT(ForwardDctTarget);
HWY_EXPORT(NonZeroMaskTarget);

ForwardQuantTable PrepareForwardQuant(const uint16_t* values) {
  // The scale of each output of the transform (see fdct_1d-inl.h).
  double factors[8] = {1.0};
  for (int k = 1; k < 8; ++k) factors[k] = std::cos(k * std::acos(-1.0) / 16) * std::sqrt(2.0);
  ForwardQuantTable table;
  for (int k = 0; k < 64; ++k) {
    const int index = kZigZagTransposed[k];
    const int u = index / 8;
    const int v = index % 8;
    // A zero quantiser would divide by zero here. With value 16 and u = v = 0, both factors are 1
    // and the entry is 1 / 128.
    table.reciprocal[index] = static_cast<float>(1.0 / (8.0 * values[k] * factors[u] * factors[v]));
  }
  return table;
}

uint64_t ForwardDctQuantise(const int16_t* samples, ptrdiff_t stride,
                            const ForwardQuantTable& table, int16_t* coefficients) {
  return KIT_DISPATCH(ForwardDctTarget)(samples, stride, table, coefficients);
}

ForwardDctFunction ChosenForwardDct() { return KIT_DISPATCH(ForwardDctTarget); }

uint64_t NonZeroMask(const int16_t* coefficients) {
  return KIT_DISPATCH(NonZeroMaskTarget)(coefficients);
}

uint64_t NonZeroMaskScalar(const int16_t* coefficients) {
  uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) {
    // Widened before the shift, as k reaches 63. Non-zero values at positions 0 and 2 alone give
    // mask 5.
    mask |= static_cast<uint64_t>(coefficients[kZigZagTransposed[k]] != 0) << k;
  }
  return mask;
}

uint64_t ForwardDctQuantiseScalar(const int16_t* samples, ptrdiff_t stride,
                                  const ForwardQuantTable& table, int16_t* coefficients) {
  auto mul = [](float v, float c) { return v * c; };
  float work[64];  // work[x * 8 + v]
  for (int x = 0; x < 8; ++x) {
    float in[8];
    float out[8];
    for (int y = 0; y < 8; ++y) in[y] = samples[y * stride + x];
    scalar::fdct::Transform(in, out, mul);
    for (int v = 0; v < 8; ++v) work[x * 8 + v] = out[v];
  }
  // The second pass runs across x for one vertical frequency v, and storing at u * 8 + v leaves
  // the block transposed.
  for (int v = 0; v < 8; ++v) {
    float in[8];
    float out[8];
    for (int x = 0; x < 8; ++x) in[x] = work[x * 8 + v];
    scalar::fdct::Transform(in, out, mul);
    for (int u = 0; u < 8; ++u) {
      const int index = u * 8 + v;
      const float scaled = std::fabs(out[u]) * table.reciprocal[index];
      // As the vector targets do: half up on the magnitude, truncated in single precision.
      const auto magnitude = static_cast<int32_t>(std::floor(scaled + 0.5f));
      // An output of -20 with reciprocal 0.125 scales to 2.5, rounds to 3 and is stored as -3.
      const int32_t value = out[u] < 0 ? -magnitude : magnitude;
      // Clamped before narrowing to match the saturating DemoteTo of the vector targets.
      coefficients[index] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
  }
  return NonZeroMaskScalar(coefficients);
}

}  // namespace kit::jpeg
#endif
