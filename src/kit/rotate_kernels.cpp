// Highway compiles this file once for each instruction set.
#undef HWY_TARGET_INCLUDE
// Samples the interior run of a destination row a vector at a time and leaves what does not fill a
// vector to RotatePixels. RotateInterior picks the sample layout and Vectors the filter; the
// filter's loop takes positions from two Axis objects, reads source pixels through Fetch and
// writes results through Put. The vector loops do not test the source outline, so a run must
// already be cut to pixels whose taps lie inside, as RotateImage does. Highway includes the file
// named here again for each target, so the name has to be undefined before it is set.
#define HWY_TARGET_INCLUDE "kit/rotate_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstring>

#include "kit/dispatch.h"
#include "kit/rotate_kernels.h"

// Functions between this and HWY_AFTER_NAMESPACE may use the instructions of the target being
// compiled.
HWY_BEFORE_NAMESPACE();
namespace kit {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

void RotateInterior(PixelType type, ConstView src, Interpolation interpolation,
                    const RotateRun& run) {
  // Interior pixels are written whole, so smooth edges are switched off whatever the rotation
  // asked for.
  RotatePixels(type, src, interpolation, false, run);
}

#else

// Lanes are destination pixels.
using DU = hn::ScalableTag<uint32_t>;
using DI = hn::RebindToSigned<DU>;
using VU = hn::Vec<DU>;
using VI = hn::Vec<DI>;

// The lanes' positions along one axis: whole units of the sampling grid (pixels for nearest,
// 1/256 of one for the filters), rounded half up, and what remains as a 32-bit fraction of a unit.
// Stepping adds the fractions and carries their overflow, so it stays exact.
struct Axis {
  VI whole;
  VU rest;
  VI step_whole;
  VU step_rest;

  // `start` and `step` are fixed-point positions with `shift` bits below one grid unit. Half a
  // unit is added before the floor in `split`, which gives the rounding: a start of -0.75 units
  // becomes -0.25 and splits into whole -1 and rest 0xC0000000, three quarters.
  Axis(int64_t start, int64_t step, int shift) {
    const DI di;
    const DU du;
    const size_t lanes = hn::Lanes(du);
    HWY_ALIGN int32_t wholes[HWY_MAX_BYTES / 4];
    HWY_ALIGN uint32_t rests[HWY_MAX_BYTES / 4];
    const auto split = [shift](int64_t p, int32_t& w, uint32_t& r) {
      w = static_cast<int32_t>(p >> shift);
      // Shifting left drops the whole part. For a negative position the remainder counts up from
      // the floor, so it is never negative and matches the arithmetic shift above.
      r = static_cast<uint32_t>((static_cast<uint64_t>(p) << (64 - shift)) >> 32);
    };
    const int64_t half = int64_t{1} << (shift - 1);
    for (size_t k = 0; k < lanes; ++k) {
      split(start + half + static_cast<int64_t>(k) * step, wholes[k], rests[k]);
    }
    int32_t sw;
    uint32_t sr;
    // One Advance moves a lane past the pixels of the whole vector, hence `lanes` steps at once.
    split(static_cast<int64_t>(lanes) * step, sw, sr);
    whole = hn::Load(di, wholes);
    rest = hn::Load(du, rests);
    step_whole = hn::Set(di, sw);
    step_rest = hn::Set(du, sr);
  }

  // Moves the lanes on to the next vector of pixels. A backward step works the same way: -0.25
  // units is held as whole -1 and rest 0.75, so from 0.5 the rests add up to 1.25, wrap to 0.25
  // and carry, and the whole part changes by -1 + 1 = 0.
  void Advance() {
    const DI di;
    const DU du;
    rest = hn::Add(rest, step_rest);
    // An unsigned sum is smaller than its addend exactly when it wrapped. The mask is then all
    // ones, -1 as a signed lane, so subtracting it adds the carry.
    const auto carry = hn::BitCast(di, hn::VecFromMask(du, hn::Lt(rest, step_rest)));
    whole = hn::Sub(hn::Add(whole, step_whole), carry);
  }
};

// The samples of the pixels that start at the given byte offsets, one vector per channel.
template <int kBytes, int kChannels>
HWY_INLINE void Fetch(const uint8_t* base, VI offset, VU* px) {
  const DI di;
  const DU du;
  const auto* words = reinterpret_cast<const uint32_t*>(base);
  // Each lane reads four bytes whatever the pixel size, so an 8-bit mono pixel reads three bytes
  // past itself. RotateImage passes WordOverrun to Interior to keep such reads within the row.
  const VU w = hn::GatherOffset(du, words, offset);
  if constexpr (kBytes == 1) {
    const VU m = hn::Set(du, 0xFF);
    px[0] = hn::And(w, m);
    if constexpr (kChannels == 3) {
      px[1] = hn::And(hn::ShiftRight<8>(w), m);
      px[2] = hn::And(hn::ShiftRight<16>(w), m);
    }
  } else {
    const VU m = hn::Set(du, 0xFFFF);
    px[0] = hn::And(w, m);
    if constexpr (kChannels == 3) {
      px[1] = hn::ShiftRight<16>(w);
      // Six bytes do not fit one word, so the third sample takes a second gather, which ends two
      // bytes past the pixel.
      px[2] = hn::And(hn::GatherOffset(du, words, hn::Add(offset, hn::Set(di, 4))), m);
    }
  }
}

// Samples already lie in their range.
template <int kBytes, int kChannels>
HWY_INLINE void Put(const VU* v, uint8_t* out) {
  const DI di;
  if constexpr (kBytes == 1) {
    // This has as many lanes as DI, so a store covers just this vector's pixels and leaves those
    // after it untouched.
    const hn::Rebind<uint8_t, DI> d8;
    if constexpr (kChannels == 1) {
      hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di, v[0])), d8, out);
    } else {
      hn::StoreInterleaved3(hn::DemoteTo(d8, hn::BitCast(di, v[0])),
                            hn::DemoteTo(d8, hn::BitCast(di, v[1])),
                            hn::DemoteTo(d8, hn::BitCast(di, v[2])), d8, out);
    }
  } else {
    const hn::Rebind<uint16_t, DI> d16;
    if constexpr (kChannels == 1) {
      hn::StoreU(hn::DemoteTo(d16, hn::BitCast(di, v[0])), d16, reinterpret_cast<uint16_t*>(out));
    } else {
      // Some targets interleave through plain stores of words, which need alignment.
      HWY_ALIGN uint16_t interleaved[3 * HWY_MAX_BYTES / 4];
      hn::StoreInterleaved3(hn::DemoteTo(d16, hn::BitCast(di, v[0])),
                            hn::DemoteTo(d16, hn::BitCast(di, v[1])),
                            hn::DemoteTo(d16, hn::BitCast(di, v[2])), d16, interleaved);
      std::memcpy(out, interleaved, 3 * sizeof(uint16_t) * hn::Lanes(d16));
    }
  }
}

// Each returns how many pixels it wrote, a whole number of vectors.
template <int kBytes, int kChannels>
int Nearest(ConstView src, const RotateRun& run) {
  const DI di;
  const int lanes = static_cast<int>(hn::Lanes(di));
  constexpr int kPixel = kBytes * kChannels;
  // With this shift the whole part is the pixel index itself, already rounded to the nearest.
  Axis ax(run.x, run.dx, kPositionBits), ay(run.y, run.dy, kPositionBits);
  const VI stride = hn::Set(di, static_cast<int32_t>(src.stride));
  const VI pixel = hn::Set(di, kPixel);
  int i = 0;
  for (; i + lanes <= run.count; i += lanes) {
    VU px[kChannels];
    // Byte offsets are 32-bit lanes. RotateImage makes no interior run for a source that fails
    // FitsVectors, which bounds its sides and bytes.
    Fetch<kBytes, kChannels>(src.data, hn::Add(hn::Mul(ay.whole, stride), hn::Mul(ax.whole, pixel)),
                             px);
    Put<kBytes, kChannels>(px, run.out + static_cast<size_t>(i) * kPixel);
    ax.Advance();
    ay.Advance();
  }
  return i;
}

// The sum of four weights of 16 bits and samples of up to 16 bits stays below 2^32.
template <int kBytes, int kChannels>
int Linear(ConstView src, const RotateRun& run) {
  const DI di;
  const DU du;
  const int lanes = static_cast<int>(hn::Lanes(di));
  constexpr int kPixel = kBytes * kChannels;
  Axis ax(run.x, run.dx, kPositionToFraction), ay(run.y, run.dy, kPositionToFraction);
  const VI stride = hn::Set(di, static_cast<int32_t>(src.stride));
  const VI pixel = hn::Set(di, kPixel);
  const VI below = stride, right = pixel, diagonal = hn::Add(stride, pixel);
  const VU one = hn::Set(du, kFractionOne), mask = hn::Set(du, kFractionOne - 1);
  const VU rounding = hn::Set(du, 1u << (2 * kFractionBits - 1));
  int i = 0;
  for (; i + lanes <= run.count; i += lanes) {
    const VU tx = hn::And(hn::BitCast(du, ax.whole), mask);
    const VU ty = hn::And(hn::BitCast(du, ay.whole), mask);
    const VU ux = hn::Sub(one, tx), uy = hn::Sub(one, ty);
    // The weights sum to kFractionOne squared. On the 1/256 grid, tx = 64 and ty = 128 give 24576,
    // 8192, 24576 and 8192, together 65536.
    const VU w00 = hn::Mul(ux, uy), w10 = hn::Mul(tx, uy), w01 = hn::Mul(ux, ty),
             w11 = hn::Mul(tx, ty);
    const VI o = hn::Add(hn::Mul(hn::ShiftRight<kFractionBits>(ay.whole), stride),
                         hn::Mul(hn::ShiftRight<kFractionBits>(ax.whole), pixel));
    VU p00[kChannels], p10[kChannels], p01[kChannels], p11[kChannels];
    Fetch<kBytes, kChannels>(src.data, o, p00);
    // The right and lower neighbours are read even where their weight is 0, so they must exist for
    // every pixel of the run.
    Fetch<kBytes, kChannels>(src.data, hn::Add(o, right), p10);
    Fetch<kBytes, kChannels>(src.data, hn::Add(o, below), p01);
    Fetch<kBytes, kChannels>(src.data, hn::Add(o, diagonal), p11);
    VU px[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      const VU top = hn::Add(hn::Mul(w00, p00[c]), hn::Mul(w10, p10[c]));
      const VU bottom = hn::Add(hn::Mul(w01, p01[c]), hn::Mul(w11, p11[c]));
      // The weights are not negative and sum to one, so the result cannot leave the sample range
      // and needs no clamp.
      px[c] = hn::ShiftRight<2 * kFractionBits>(hn::Add(hn::Add(top, bottom), rounding));
    }
    Put<kBytes, kChannels>(px, run.out + static_cast<size_t>(i) * kPixel);
    ax.Advance();
    ay.Advance();
  }
  return i;
}

// The sum of sixteen products of 12-bit weights needs more than 32 bits, so each row's sum is
// split at its 12th bit: sum = 4096 * high + low, and (sum + 2^23) >> 24 equals
// (high + ((low + 2^23) >> 12)) >> 12. Both halves fit 32 bits for 16-bit samples.
template <int kBytes, int kChannels>
int Cubic(ConstView src, const RotateRun& run) {
  const DI di;
  const DU du;
  const int lanes = static_cast<int>(hn::Lanes(di));
  constexpr int kPixel = kBytes * kChannels;
  constexpr int32_t kMax = (1 << (8 * kBytes)) - 1;
  const int32_t* table = CubicWeights();
  Axis ax(run.x, run.dx, kPositionToFraction), ay(run.y, run.dy, kPositionToFraction);
  const VI stride = hn::Set(di, static_cast<int32_t>(src.stride));
  const VI pixel = hn::Set(di, kPixel);
  const VI mask = hn::Set(di, kFractionOne - 1), one = hn::Set(di, 1);
  const VI low_mask = hn::Set(di, (1 << kCubicBits) - 1);
  const VI rounding = hn::Set(di, 1 << (2 * kCubicBits - 1));
  const VI zero = hn::Zero(di), top = hn::Set(di, kMax);
  int i = 0;
  for (; i + lanes <= run.count; i += lanes) {
    // The table holds four consecutive weights per fraction, so fraction 10 starts at entry 40.
    // GatherIndex counts in entries, unlike the byte offsets in Fetch.
    const VI rx = hn::ShiftLeft<2>(hn::And(ax.whole, mask));
    const VI ry = hn::ShiftLeft<2>(hn::And(ay.whole, mask));
    VI wx[4], wy[4];
    for (int k = 0; k < 4; ++k) {
      wx[k] = hn::GatherIndex(di, table + k, rx);
      wy[k] = hn::GatherIndex(di, table + k, ry);
    }
    // The sixteen taps start one pixel left of and one row above the position's whole pixel and
    // end two beyond it.
    const VI x0 = hn::Sub(hn::ShiftRight<kFractionBits>(ax.whole), one);
    const VI y0 = hn::Sub(hn::ShiftRight<kFractionBits>(ay.whole), one);
    VI o = hn::Add(hn::Mul(y0, stride), hn::Mul(x0, pixel));
    VI high[kChannels], low[kChannels];
    for (int c = 0; c < kChannels; ++c) high[c] = low[c] = zero;
    for (int j = 0; j < 4; ++j) {
      VI line[kChannels];
      for (int c = 0; c < kChannels; ++c) line[c] = zero;
      VI at = o;
      for (int k = 0; k < 4; ++k) {
        VU px[kChannels];
        Fetch<kBytes, kChannels>(src.data, at, px);
        for (int c = 0; c < kChannels; ++c) {
          line[c] = hn::Add(line[c], hn::Mul(wx[k], hn::BitCast(di, px[c])));
        }
        at = hn::Add(at, pixel);
      }
      for (int c = 0; c < kChannels; ++c) {
        // A line may be negative, and the arithmetic shift and the mask still split it exactly: -5
        // becomes high -1 and low 4091, as -4096 + 4091 = -5.
        high[c] = hn::Add(high[c], hn::Mul(wy[j], hn::ShiftRight<kCubicBits>(line[c])));
        low[c] = hn::Add(low[c], hn::Mul(wy[j], hn::And(line[c], low_mask)));
      }
      o = hn::Add(o, stride);
    }
    VU px[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      // The rounding goes in with the low half, before its shift, so that its carry reaches the
      // high half. Adding it later would lose the low bits' part in the rounding.
      const VI carried = hn::ShiftRight<kCubicBits>(hn::Add(low[c], rounding));
      const VI sum = hn::ShiftRight<kCubicBits>(hn::Add(high[c], carried));
      // Negative weights can overshoot on either side of a sharp edge, and Put expects samples in
      // range.
      px[c] = hn::BitCast(du, hn::Min(hn::Max(sum, zero), top));
    }
    Put<kBytes, kChannels>(px, run.out + static_cast<size_t>(i) * kPixel);
    ax.Advance();
    ay.Advance();
  }
  return i;
}

template <int kBytes, int kChannels>
int Vectors(ConstView src, Interpolation interpolation, const RotateRun& run) {
  switch (interpolation) {
    case Interpolation::kLinear:
      return Linear<kBytes, kChannels>(src, run);
    case Interpolation::kCubic:
      return Cubic<kBytes, kChannels>(src, run);
    default:
      return Nearest<kBytes, kChannels>(src, run);
  }
}

void RotateInterior(PixelType type, ConstView src, Interpolation interpolation,
                    const RotateRun& run) {
  int done = 0;
  switch (type) {
    case PixelType::kMono8:
      done = Vectors<1, 1>(src, interpolation, run);
      break;
    case PixelType::kColor8:
      done = Vectors<1, 3>(src, interpolation, run);
      break;
    case PixelType::kMono16:
      done = Vectors<2, 1>(src, interpolation, run);
      break;
    case PixelType::kColor16:
      done = Vectors<2, 3>(src, interpolation, run);
      break;
  }
  // With 8 lanes and a run of 19 pixels, `done` is 16 and the last 3 go to RotatePixels. Their
  // positions are computed from the run's own integers, so they continue the vector part without
  // drift.
  RotateRun rest = run;
  rest.x += done * run.dx;
  rest.y += done * run.dy;
  rest.count -= done;
  rest.out += static_cast<size_t>(done) * BytesPerPixel(type);
  RotatePixels(type, src, interpolation, false, rest);
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace kit
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit {

// Builds the table of the per-target versions, once, in the pass where HWY_ONCE holds.
HWY_EXPORT(RotateInterior);

// The entry point for callers outside the target namespaces; it forwards to one version from the
// table.
void RotateInterior(PixelType type, ConstView src, Interpolation interpolation,
                    const RotateRun& run) {
  KIT_DISPATCH(RotateInterior)(type, src, interpolation, run);
}

}  // namespace kit
#endif  // HWY_ONCE
