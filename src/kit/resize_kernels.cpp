// Highway compiles this file once for each instruction set.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it has to name this very
// file.
#define HWY_TARGET_INCLUDE "kit/resize_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "kit/dispatch.h"
#include "kit/resize_kernels.h"

// Functions between this and HWY_AFTER_NAMESPACE are compiled with the instruction set of the
// current target; vector code placed outside would not be.
HWY_BEFORE_NAMESPACE();
namespace kit {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Eight-bit results pass through the intermediate with its fraction bits.
constexpr int kRowShift = kWeightShift - kIntermediateShift;
// With 14 weight bits and 6 intermediate bits the shifts are 8 and 20. A sample of 200 under a
// full weight of 16384 becomes 3276800 >> 8 = 12800, which is 200 * 64, and the second pass
// returns 12800 * 16384 >> 20 = 200.
constexpr int kPixelShift = kWeightShift + kIntermediateShift;
// Sixteen-bit rows keep a quarter of the range beyond either end, so that an overshoot survives
// to the second pass and its sums stay below 2^31 (81919 * 16384 * 1.5 < 2^31).
constexpr int32_t kWideLow = -16384;
constexpr int32_t kWideHigh = 65535 + 16384;

// Copies the bytes because 16-bit samples need not be aligned.
inline uint16_t LoadWord(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Packs w[0] and w[1] into one 32-bit value, so that a single Set repeats the pair across a
// vector, ready for a multiply-add on interleaved samples. It reads two weights, hence the even
// tap count of its callers.
inline int32_t WeightPair(const int16_t* w) {
  int32_t pair;
  std::memcpy(&pair, w, sizeof(pair));
  return pair;
}

// The scalar forms give the same sums as the vector ones: integer addition does not depend on the
// order.
void BlendRows8Scalar(const uint8_t* const* rows, const int16_t* w, int taps, size_t from,
                      size_t count, int16_t* out) {
  // A nonzero `from` lets a vector kernel leave the samples that do not fill a vector to this
  // loop.
  for (size_t i = from; i < count; ++i) {
    // Starting at half a unit makes the flooring shift round to nearest, halves upwards: a sum of
    // -100 gives (-100 + 128) >> 8 = 0, and -200 gives -1.
    int32_t acc = 1 << (kRowShift - 1);
    for (int k = 0; k < taps; ++k) acc += w[k] * rows[k][i];
    // The clamp matches the saturating pack of the vector form; both must limit alike for every
    // target to give the same bytes.
    out[i] = static_cast<int16_t>(std::clamp(acc >> kRowShift, -32768, 32767));
  }
}

void BlendRows16Scalar(const uint8_t* const* rows, const int16_t* w, int taps, size_t from,
                       size_t count, int32_t* out) {
  for (size_t i = from; i < count; ++i) {
    int32_t acc = 1 << (kWeightShift - 1);
    for (int k = 0; k < taps; ++k) acc += w[k] * LoadWord(rows[k] + 2 * i);
    // Unlike the 8-bit pass this one drops all the fraction bits, so the intermediate is in plain
    // sample units, possibly negative or above 65535.
    out[i] = std::clamp(acc >> kWeightShift, kWideLow, kWideHigh);
  }
}

// Filters one pixel of interleaved samples: tap k of channel c lies at k * channels + c. `sums`
// receives one clamped value per channel, and the callers provide room for three.
template <typename Sample, int kShift, int kMax>
void FilterPixelScalar(const Sample* in, const int16_t* w, int taps, int channels, int32_t* sums) {
  for (int c = 0; c < channels; ++c) {
    int32_t acc = 1 << (kShift - 1);
    for (int k = 0; k < taps; ++k) acc += w[k] * in[k * channels + c];
    sums[c] = std::clamp(acc >> kShift, 0, kMax);
  }
}

void FilterRow8Scalar(const int16_t* in, const int32_t* first, const int16_t* weights, int stride,
                      int from, int width, int channels, uint8_t* out) {
  // The colour kernels enter with `from` at width - 1 to finish their last pixel; the scalar
  // target enters with 0 for the whole row.
  for (int x = from; x < width; ++x) {
    int32_t sums[3];
    FilterPixelScalar<int16_t, kPixelShift, 255>(in + first[x] * channels,
                                                 weights + static_cast<size_t>(x) * stride, stride,
                                                 channels, sums);
    for (int c = 0; c < channels; ++c) out[x * channels + c] = static_cast<uint8_t>(sums[c]);
  }
}

void FilterRow16Scalar(const int32_t* in, const int32_t* first, const int16_t* weights, int stride,
                       int from, int width, int channels, uint8_t* out) {
  for (int x = from; x < width; ++x) {
    int32_t sums[3];
    FilterPixelScalar<int32_t, kWeightShift, 65535>(in + first[x] * channels,
                                                    weights + static_cast<size_t>(x) * stride,
                                                    stride, channels, sums);
    for (int c = 0; c < channels; ++c) {
      const auto v = static_cast<uint16_t>(sums[c]);
      std::memcpy(out + 2 * (x * channels + c), &v, sizeof(v));
    }
  }
}

#if HWY_TARGET == HWY_SCALAR

void BlendRows8(const uint8_t* const* rows, const int16_t* w, int taps, size_t count,
                int16_t* out) {
  BlendRows8Scalar(rows, w, taps, 0, count, out);
}
void BlendRows16(const uint8_t* const* rows, const int16_t* w, int taps, size_t count,
                 int32_t* out) {
  BlendRows16Scalar(rows, w, taps, 0, count, out);
}
void FilterRow8(const int16_t* in, const int32_t* first, const int16_t* weights, int stride,
                int width, int channels, uint8_t* out) {
  FilterRow8Scalar(in, first, weights, stride, 0, width, channels, out);
}
void FilterRow16(const int32_t* in, const int32_t* first, const int16_t* weights, int stride,
                 int width, int channels, uint8_t* out) {
  FilterRow16Scalar(in, first, weights, stride, 0, width, channels, out);
}

#else

// Rows are taken in pairs, interleaved so that one multiply-add of 16-bit words sums a pair.
// The interleave and the pack both work within 128-bit blocks, so the samples come out in order.
void BlendRows8(const uint8_t* const* rows, const int16_t* w, int taps, size_t count,
                int16_t* out) {
  const hn::ScalableTag<int16_t> d16;
  // As many bytes as there are 16-bit lanes, so a load takes exactly the samples that one step
  // produces and does not pass the end of the row.
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const hn::Repartition<int32_t, decltype(d16)> d32;
  const size_t lanes = hn::Lanes(d16);
  const auto rounding = hn::Set(d32, 1 << (kRowShift - 1));
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    // ReorderWidenMulAccumulate may put a partial sum in either accumulator, so just the total of
    // the two has a meaning. Rounding therefore goes into one of them, and they are added before
    // the shift.
    auto lo0 = rounding, lo1 = hn::Zero(d32), hi0 = rounding, hi1 = hn::Zero(d32);
    // Row k + 1 is read without a test, so `taps` must be even; VerticalPad asks for 2 for this
    // reason.
    for (int k = 0; k < taps; k += 2) {
      const auto a = hn::PromoteTo(d16, hn::LoadU(d8, rows[k] + i));
      const auto b = hn::PromoteTo(d16, hn::LoadU(d8, rows[k + 1] + i));
      const auto pair = hn::BitCast(d16, hn::Set(d32, WeightPair(w + k)));
      // Each 32-bit lane gains a * w[k] + b * w[k + 1]. Samples 10 and 20 with weights 4096 and
      // 12288 add 286720, which rounds and shifts to 1120, or 17.5 with 6 fraction bits.
      lo0 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveLower(d16, a, b), pair, lo0, lo1);
      hi0 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveUpper(d16, a, b), pair, hi0, hi1);
    }
    const auto lo = hn::ShiftRight<kRowShift>(hn::Add(lo0, lo1));
    const auto hi = hn::ShiftRight<kRowShift>(hn::Add(hi0, hi1));
    hn::StoreU(hn::ReorderDemote2To(d16, lo, hi), d16, out + i);
  }
  BlendRows8Scalar(rows, w, taps, i, count, out);
}

// Samples up to 65535 do not fit signed 16-bit words, so this pass widens to 32 bits and
// multiplies one row at a time instead of using the paired multiply-add.
void BlendRows16(const uint8_t* const* rows, const int16_t* w, int taps, size_t count,
                 int32_t* out) {
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<uint16_t, decltype(d32)> d16;
  const size_t lanes = hn::Lanes(d32);
  const auto rounding = hn::Set(d32, 1 << (kWeightShift - 1));
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    auto acc = rounding;
    for (int k = 0; k < taps; ++k) {
      const auto* row = reinterpret_cast<const uint16_t*>(rows[k]) + i;
      acc = hn::Add(acc, hn::Mul(hn::PromoteTo(d32, hn::LoadU(d16, row)), hn::Set(d32, w[k])));
    }
    const auto low = hn::Set(d32, kWideLow), high = hn::Set(d32, kWideHigh);
    hn::StoreU(hn::Min(hn::Max(hn::ShiftRight<kWeightShift>(acc), low), high), d32, out + i);
  }
  BlendRows16Scalar(rows, w, taps, i, count, out);
}

// Three channels: each pair of taps is one load of eight words, shuffled into the pairs
// (r0 r1 g0 g1 b0 b1) and summed by one multiply-add. The last pixel of a row is written through
// the scalar path, since the vector store writes a fourth sample.
void FilterRow8Color(const int16_t* in, const int32_t* first, const int16_t* weights, int stride,
                     int width, uint8_t* out) {
  const hn::FixedTag<int16_t, 8> d16;
  const hn::FixedTag<int32_t, 4> d32;
  const hn::FixedTag<uint8_t, 16> d8;
  const hn::FixedTag<uint8_t, 4> d8x4;
  // Aligned because hn::Load, unlike LoadU, requires it.
  alignas(16) static constexpr uint8_t kPairs[16] = {0, 1, 6,  7,  2,    3,    8,    9,
                                                     4, 5, 10, 11, 0x80, 0x80, 0x80, 0x80};
  const auto pairs = hn::Load(d8, kPairs);
  const auto rounding = hn::Set(d32, 1 << (kPixelShift - 1));
  // Pixels must be written from left to right: pixel 0 stores bytes 0 to 3, and pixel 1 then
  // replaces byte 3 with its own first sample.
  for (int x = 0; x + 1 < width; ++x) {
    const int16_t* p = in + first[x] * 3;
    const int16_t* w = weights + static_cast<size_t>(x) * stride;
    auto acc0 = rounding, acc1 = hn::Zero(d32);
    for (int k = 0; k < stride; k += 2) {
      const auto v = hn::BitCast(d8, hn::LoadU(d16, p + 3 * k));
      const auto s = hn::BitCast(d16, hn::TableLookupBytesOr0(v, pairs));
      acc0 = hn::ReorderWidenMulAccumulate(
          d32, s, hn::BitCast(d16, hn::Set(d32, WeightPair(w + k))), acc0, acc1);
    }
    const auto sums = hn::ShiftRight<kPixelShift>(hn::Add(acc0, acc1));
    // The narrowing saturates to 0..255, which equals the clamp of the scalar form.
    hn::StoreU(hn::DemoteTo(d8x4, sums), d8x4, out + 3 * x);
  }
  FilterRow8Scalar(in, first, weights, stride, width - 1, width, 3, out);
}

// One channel lets eight neighbouring samples meet eight weights directly, with no shuffle. The
// stride must be a multiple of 8, because each step loads eight weights.
void FilterRow8Mono(const int16_t* in, const int32_t* first, const int16_t* weights, int stride,
                    int width, uint8_t* out) {
  const hn::FixedTag<int16_t, 8> d16;
  const hn::FixedTag<int32_t, 4> d32;
  for (int x = 0; x < width; ++x) {
    const int16_t* p = in + first[x];
    const int16_t* w = weights + static_cast<size_t>(x) * stride;
    // The lanes are summed into one value at the end, so a rounding term in every lane would count
    // four times. It is added once, after the sum.
    auto acc0 = hn::Zero(d32), acc1 = hn::Zero(d32);
    for (int k = 0; k < stride; k += 8) {
      acc0 = hn::ReorderWidenMulAccumulate(d32, hn::LoadU(d16, p + k), hn::LoadU(d16, w + k), acc0,
                                           acc1);
    }
    const int32_t sum = hn::GetLane(hn::SumOfLanes(d32, hn::Add(acc0, acc1)));
    out[x] =
        static_cast<uint8_t>(std::clamp((sum + (1 << (kPixelShift - 1))) >> kPixelShift, 0, 255));
  }
}

void FilterRow8(const int16_t* in, const int32_t* first, const int16_t* weights, int stride,
                int width, int channels, uint8_t* out) {
  // Any count other than 3 is handled as a single channel.
  if (channels == 3) {
    FilterRow8Color(in, first, weights, stride, width, out);
  } else {
    FilterRow8Mono(in, first, weights, stride, width, out);
  }
}

void FilterRow16Color(const int32_t* in, const int32_t* first, const int16_t* weights, int stride,
                      int width, uint8_t* out) {
  const hn::FixedTag<int32_t, 4> d32;
  const hn::FixedTag<uint16_t, 4> d16;
  const auto rounding = hn::Set(d32, 1 << (kWeightShift - 1));
  // Each store writes 8 bytes but a pixel has 6, so the next pixel overwrites the surplus two. The
  // last pixel has no successor and goes through the scalar path.
  for (int x = 0; x + 1 < width; ++x) {
    const int32_t* p = in + first[x] * 3;
    const int16_t* w = weights + static_cast<size_t>(x) * stride;
    auto acc = rounding;
    for (int k = 0; k < stride; ++k) {
      acc = hn::Add(acc, hn::Mul(hn::LoadU(d32, p + 3 * k), hn::Set(d32, w[k])));
    }
    // Saturates to 0..65535, so negative undershoot becomes 0 as in the scalar clamp.
    const auto words = hn::DemoteTo(d16, hn::ShiftRight<kWeightShift>(acc));
    hn::StoreU(words, d16, reinterpret_cast<uint16_t*>(out + 6 * x));
  }
  FilterRow16Scalar(in, first, weights, stride, width - 1, width, 3, out);
}

void FilterRow16Mono(const int32_t* in, const int32_t* first, const int16_t* weights, int stride,
                     int width, uint8_t* out) {
  const hn::FixedTag<int32_t, 4> d32;
  const hn::FixedTag<int16_t, 4> di16;
  for (int x = 0; x < width; ++x) {
    const int32_t* p = in + first[x];
    const int16_t* w = weights + static_cast<size_t>(x) * stride;
    auto acc = hn::Zero(d32);
    // Each step loads four weights, so the stride must be a multiple of 4. They are widened to 32
    // bits because the intermediate samples can reach 81919.
    for (int k = 0; k < stride; k += 4) {
      acc =
          hn::Add(acc, hn::Mul(hn::LoadU(d32, p + k), hn::PromoteTo(d32, hn::LoadU(di16, w + k))));
    }
    const int32_t sum = hn::GetLane(hn::SumOfLanes(d32, acc));
    const auto v = static_cast<uint16_t>(
        std::clamp((sum + (1 << (kWeightShift - 1))) >> kWeightShift, 0, 65535));
    std::memcpy(out + 2 * x, &v, sizeof(v));
  }
}

void FilterRow16(const int32_t* in, const int32_t* first, const int16_t* weights, int stride,
                 int width, int channels, uint8_t* out) {
  if (channels == 3) {
    FilterRow16Color(in, first, weights, stride, width, out);
  } else {
    FilterRow16Mono(in, first, weights, stride, width, out);
  }
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace kit
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit {

// Each export makes a table of the versions compiled for the different targets. HWY_ONCE confines
// the tables and the public functions to one of the repeated passes, without which they would be
// defined again.
HWY_EXPORT(BlendRows8);
HWY_EXPORT(BlendRows16);
HWY_EXPORT(FilterRow8);
HWY_EXPORT(FilterRow16);

void BlendRows8(const uint8_t* const* rows, const int16_t* weights, int taps, size_t count,
                int16_t* out) {
  KIT_DISPATCH(BlendRows8)(rows, weights, taps, count, out);
}

void BlendRows16(const uint8_t* const* rows, const int16_t* weights, int taps, size_t count,
                 int32_t* out) {
  KIT_DISPATCH(BlendRows16)(rows, weights, taps, count, out);
}

// Unpacks the table into the plain pointers that the kernels take. It must cover `width` outputs,
// since first[x] and `stride` weights are read for each x below that.
void FilterRow8(const int16_t* in, const AxisTable& table, int width, int channels, uint8_t* out) {
  KIT_DISPATCH(FilterRow8)(in, table.first, table.weights, table.stride, width, channels, out);
}

void FilterRow16(const int32_t* in, const AxisTable& table, int width, int channels, uint8_t* out) {
  KIT_DISPATCH(FilterRow16)(in, table.first, table.weights, table.stride, width, channels, out);
}

}  // namespace kit
#endif  // HWY_ONCE
