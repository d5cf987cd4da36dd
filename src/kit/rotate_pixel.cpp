// One pixel at a time, with every test that the edge of the source needs. It serves the outline
// of a rotated image, the tails of vector runs, and the processor without vectors.

#include "kit/rotate_pixel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kit {
namespace {

// The 1 is widened to 64 bits first, because an int cannot be shifted by 32 places.
constexpr int64_t kPixelOne = int64_t{1} << kPositionBits;
constexpr int64_t kPixelHalf = kPixelOne / 2;

template <typename Sample>
struct Taps {
  ConstView view;
  int channels;

  int32_t At(int64_t x, int64_t y, int c) const {
    // Clamping is what repeats the edge: column -1 reads column 0, and column `width` reads
    // `width` - 1. Both sides of the view must be at least 1, or the clamp's range is reversed.
    x = std::clamp<int64_t>(x, 0, view.width - 1);
    y = std::clamp<int64_t>(y, 0, view.height - 1);
    Sample v;
    // Copied bytewise, so a 16-bit sample may lie at an odd address.
    std::memcpy(&v, view.Row(static_cast<int>(y)) + (x * channels + c) * sizeof(Sample), sizeof(v));
    return v;
  }
};

// A position in 1/256 of a pixel, rounded half up.
int64_t ToFraction(int64_t position) {
  return (position + (int64_t{1} << (kPositionToFraction - 1))) >> kPositionToFraction;
}

template <typename Sample>
void SampleAt(const Taps<Sample>& src, Interpolation interpolation, int64_t x, int64_t y,
              int32_t* out) {
  if (interpolation == Interpolation::kNearest) {
    // The right shift rounds down, for negative sums too: position 2.5 gives 3, and -0.5 gives 0.
    const int64_t ix = (x + kPixelHalf) >> kPositionBits;
    const int64_t iy = (y + kPixelHalf) >> kPositionBits;
    for (int c = 0; c < src.channels; ++c) out[c] = src.At(ix, iy, c);
    return;
  }
  const int64_t fx = ToFraction(x), fy = ToFraction(y);
  // Whole part rounded down plus a remainder of 0 to 255, also left of the source: -0.25 is fx =
  // -64, so x0 = -1 and tx = 192.
  const int64_t x0 = fx >> kFractionBits, y0 = fy >> kFractionBits;
  const int tx = static_cast<int>(fx & (kFractionOne - 1));
  const int ty = static_cast<int>(fy & (kFractionOne - 1));
  if (interpolation == Interpolation::kLinear) {
    // The four weights sum to 65536, so a flat area keeps its exact value. With tx = 64 and ty =
    // 128 they are 24576, 8192, 24576 and 8192.
    const int64_t w[4] = {(kFractionOne - tx) * (kFractionOne - ty), tx * (kFractionOne - ty),
                          (kFractionOne - tx) * ty, tx * ty};
    for (int c = 0; c < src.channels; ++c) {
      const int64_t sum = w[0] * src.At(x0, y0, c) + w[1] * src.At(x0 + 1, y0, c) +
                          w[2] * src.At(x0, y0 + 1, c) + w[3] * src.At(x0 + 1, y0 + 1, c);
      out[c] = static_cast<int32_t>((sum + (1 << (2 * kFractionBits - 1))) >> (2 * kFractionBits));
    }
    return;
  }
  constexpr int32_t kMax = (1 << (8 * sizeof(Sample))) - 1;
  const int32_t* wx = CubicWeights() + 4 * tx;
  const int32_t* wy = CubicWeights() + 4 * ty;
  for (int c = 0; c < src.channels; ++c) {
    // 16-bit samples times weights with 24 fraction bits in total need about 40 bits, hence 64-bit
    // sums.
    int64_t sum = 0;
    for (int j = 0; j < 4; ++j) {
      int64_t line = 0;
      for (int i = 0; i < 4; ++i) line += wx[i] * src.At(x0 - 1 + i, y0 - 1 + j, c);
      sum += wy[j] * line;
    }
    // The outer cubic weights are negative, so a sharp edge can overshoot the sample's range;
    // without the clamp it would wrap.
    out[c] = static_cast<int32_t>(std::clamp<int64_t>(
        (sum + (int64_t{1} << (2 * kCubicBits - 1))) >> (2 * kCubicBits), 0, kMax));
  }
}

// How much of the pixel at position (x, y) the source covers, in 1/256: the centre's distance
// inside the outline, plus half a pixel, in each direction. Only pixels near the outline come
// here, so the product may take doubles.
int Coverage(int64_t x, int64_t y, int width, int height) {
  const double px = std::ldexp(static_cast<double>(x), -kPositionBits);
  const double py = std::ldexp(static_cast<double>(y), -kPositionBits);
  // The outline lies half a pixel beyond the outer centres. At px = -0.25, well inside vertically,
  // ex is 0.75 and the result is 192.
  const double ex = std::min(px + 1, width - px);
  const double ey = std::min(py + 1, height - py);
  const double a = std::clamp(ex, 0.0, 1.0) * std::clamp(ey, 0.0, 1.0);
  return static_cast<int>(std::floor(a * kFractionOne + 0.5));
}

// The centre lies within [-1/2, side - 1/2).
bool Inside(int64_t position, int side) {
  // Half-open to agree with rounding half up: -1/2 rounds to column 0, while side - 1/2 would
  // round to `side`, one past the last.
  return position >= -kPixelHalf && position < side * kPixelOne - kPixelHalf;
}

template <typename Sample>
void RotateSamples(PixelType type, ConstView src, Interpolation interpolation, bool smooth_edges,
                   const RotateRun& run) {
  const int channels = Channels(type);
  const Taps<Sample> taps{src, channels};
  for (int i = 0; i < run.count; ++i) {
    // Multiplied out from the run's start, so a pixel's position does not depend on those before
    // it.
    const int64_t x = run.x + i * run.dx, y = run.y + i * run.dy;
    int alpha = kFractionOne;
    if (smooth_edges) {
      alpha = Coverage(x, y, src.width, src.height);
      // Skipped pixels keep what the destination already held.
      if (alpha == 0) continue;
    } else if (!Inside(x, src.width) || !Inside(y, src.height)) {
      continue;
    }
    int32_t samples[3];
    SampleAt(taps, interpolation, x, y, samples);
    uint8_t* pixel = run.out + static_cast<size_t>(i) * channels * sizeof(Sample);
    for (int c = 0; c < channels; ++c) {
      Sample old;
      std::memcpy(&old, pixel + c * sizeof(Sample), sizeof(old));
      // Full coverage returns the sample unchanged. A sample of 200 over 100 with alpha 64 gives
      // (12800 + 19200 + 128) >> 8 = 125.
      const auto value = static_cast<Sample>(
          (samples[c] * alpha + old * (kFractionOne - alpha) + kFractionOne / 2) >> kFractionBits);
      std::memcpy(pixel + c * sizeof(Sample), &value, sizeof(value));
    }
  }
}

}  // namespace

// The table is built once, on the first call, and the pointer stays valid for the rest of the
// program.
const int32_t* CubicWeights() {
  static const auto table = [] {
    std::array<int32_t, 4 * kFractionOne> rows{};
    for (int f = 0; f < kFractionOne; ++f) {
      const double t = static_cast<double>(f) / kFractionOne;
      // Halfway between pixels (f = 128) the weights are -0.0625, 0.5625, 0.5625 and -0.0625,
      // stored as -256, 2304, 2304 and -256.
      const double w[4] = {((-0.5 * t + 1) * t - 0.5) * t, (1.5 * t - 2.5) * t * t + 1,
                           ((-1.5 * t + 2) * t + 0.5) * t, (0.5 * t - 0.5) * t * t};
      int32_t* row = &rows[4 * f];
      int32_t sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += row[k] = static_cast<int32_t>(std::lround(w[k] * (1 << kCubicBits)));
      // What rounding lost or added goes to the middle tap nearer the position, where it matters
      // least.
      row[1 + (f >= kFractionOne / 2)] += (1 << kCubicBits) - sum;
    }
    return rows;
  }();
  return table.data();
}

void RotatePixels(PixelType type, ConstView src, Interpolation interpolation, bool smooth_edges,
                  const RotateRun& run) {
  if (BytesPerSample(type) == 1) {
    RotateSamples<uint8_t>(type, src, interpolation, smooth_edges, run);
  } else {
    RotateSamples<uint16_t>(type, src, interpolation, smooth_edges, run);
  }
}

}  // namespace kit
