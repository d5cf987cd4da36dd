// Rotation maps each destination pixel back into the source and samples it there. The work per
// pixel is a gather at a computed address, so it is plain integer code after the coordinates.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "kit/arguments.h"
#include "kit/pixels.h"

namespace kit {
namespace {

constexpr int kFractionBits = 8;
constexpr int kFractionOne = 1 << kFractionBits;
constexpr int kCubicBits = 12;

// Catmull-Rom weights of the four taps around a position, for each 1/256 of a pixel; each row
// sums exactly to 1 << kCubicBits.
using CubicRow = std::array<int32_t, 4>;
const std::array<CubicRow, kFractionOne>& CubicTable() {
  static const auto table = [] {
    std::array<CubicRow, kFractionOne> rows{};
    for (int f = 0; f < kFractionOne; ++f) {
      const double t = static_cast<double>(f) / kFractionOne;
      const double w[4] = {((-0.5 * t + 1) * t - 0.5) * t, (1.5 * t - 2.5) * t * t + 1,
                           ((-1.5 * t + 2) * t + 0.5) * t, (0.5 * t - 0.5) * t * t};
      int32_t sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += rows[f][k] = static_cast<int32_t>(std::lround(w[k] * (1 << kCubicBits)));
      rows[f][1 + (f >= kFractionOne / 2)] += (1 << kCubicBits) - sum;
    }
    return rows;
  }();
  return table;
}

// Sines and cosines of whole quarter turns are exact, so that those rotations move pixels whole.
void SinCos(double degrees, double& sine, double& cosine) {
  const double turns = std::fmod(degrees, 360.0);
  const double quarter = turns / 90.0;
  if (quarter == std::floor(quarter)) {
    constexpr double kSines[4] = {0, 1, 0, -1};
    const int q = (static_cast<int>(quarter) % 4 + 4) % 4;
    sine = kSines[q];
    cosine = kSines[(q + 1) % 4];
    return;
  }
  const double radians = turns * std::numbers::pi / 180.0;
  sine = std::sin(radians);
  cosine = std::cos(radians);
}

template <typename Sample>
struct Source {
  ConstView view;
  int channels;

  int32_t At(int64_t x, int64_t y, int c) const {
    x = std::clamp<int64_t>(x, 0, view.width - 1);
    y = std::clamp<int64_t>(y, 0, view.height - 1);
    Sample v;
    std::memcpy(&v, view.Row(static_cast<int>(y)) + (x * channels + c) * sizeof(Sample), sizeof(v));
    return v;
  }
};

// Coordinates in 1/256 of a pixel; far outside points are held where they cannot overflow.
int64_t Fixed(double v) {
  return static_cast<int64_t>(std::floor(std::clamp(v, -1e12, 1e12) * kFractionOne + 0.5));
}

template <typename Sample>
void SamplePixel(const Source<Sample>& src, Interpolation interpolation, double x, double y,
                 int32_t* out) {
  constexpr int32_t kMax = (1 << (8 * sizeof(Sample))) - 1;
  if (interpolation == Interpolation::kNearest) {
    const auto ix = static_cast<int64_t>(std::floor(x + 0.5));
    const auto iy = static_cast<int64_t>(std::floor(y + 0.5));
    for (int c = 0; c < src.channels; ++c) out[c] = src.At(ix, iy, c);
    return;
  }
  const int64_t fx = Fixed(x), fy = Fixed(y);
  const int64_t x0 = fx >> kFractionBits, y0 = fy >> kFractionBits;
  const int tx = static_cast<int>(fx & (kFractionOne - 1));
  const int ty = static_cast<int>(fy & (kFractionOne - 1));
  if (interpolation == Interpolation::kLinear) {
    const int64_t w[4] = {(kFractionOne - tx) * (kFractionOne - ty), tx * (kFractionOne - ty),
                          (kFractionOne - tx) * ty, tx * ty};
    for (int c = 0; c < src.channels; ++c) {
      const int64_t sum = w[0] * src.At(x0, y0, c) + w[1] * src.At(x0 + 1, y0, c) +
                          w[2] * src.At(x0, y0 + 1, c) + w[3] * src.At(x0 + 1, y0 + 1, c);
      out[c] = static_cast<int32_t>((sum + (1 << (2 * kFractionBits - 1))) >> (2 * kFractionBits));
    }
    return;
  }
  const CubicRow& wx = CubicTable()[tx];
  const CubicRow& wy = CubicTable()[ty];
  for (int c = 0; c < src.channels; ++c) {
    int64_t sum = 0;
    for (int j = 0; j < 4; ++j) {
      int64_t line = 0;
      for (int i = 0; i < 4; ++i) line += wx[i] * src.At(x0 - 1 + i, y0 - 1 + j, c);
      sum += wy[j] * line;
    }
    out[c] = static_cast<int32_t>(std::clamp<int64_t>(
        (sum + (int64_t{1} << (2 * kCubicBits - 1))) >> (2 * kCubicBits), 0, kMax));
  }
}

// How much of the pixel centred at (x, y) the source covers, in 1/256: the centre's distance
// inside the outline, plus half a pixel, in each direction.
int Coverage(double x, double y, int width, int height) {
  const double ex = std::min(x + 0.5, width - 0.5 - x) + 0.5;
  const double ey = std::min(y + 0.5, height - 0.5 - y) + 0.5;
  const double a = std::clamp(ex, 0.0, 1.0) * std::clamp(ey, 0.0, 1.0);
  return static_cast<int>(std::floor(a * kFractionOne + 0.5));
}

template <typename Sample>
void RotateImage(PixelType type, ConstView src, View dst, const Rotation& rotation) {
  const Source<Sample> source{src, Channels(type)};
  double sine, cosine;
  SinCos(rotation.degrees, sine, cosine);
  const int channels = Channels(type);
  for (int v = 0; v < dst.height; ++v) {
    uint8_t* row = dst.Row(v);
    const double dv = v - rotation.y_shift;
    for (int u = 0; u < dst.width; ++u) {
      const double du = u - rotation.x_shift;
      const double x = cosine * du - sine * dv;
      const double y = sine * du + cosine * dv;
      int alpha = kFractionOne;
      if (rotation.smooth_edges) {
        alpha = Coverage(x, y, src.width, src.height);
        if (alpha == 0) continue;
      } else if (!(x >= -0.5 && x < src.width - 0.5 && y >= -0.5 && y < src.height - 0.5)) {
        continue;
      }
      int32_t samples[3];
      SamplePixel(source, rotation.interpolation, x, y, samples);
      Sample* pixel = reinterpret_cast<Sample*>(row) + static_cast<size_t>(u) * channels;
      for (int c = 0; c < channels; ++c) {
        Sample old;
        std::memcpy(&old, pixel + c, sizeof(old));
        const auto value = static_cast<Sample>(
            (samples[c] * alpha + old * (kFractionOne - alpha) + kFractionOne / 2) >>
            kFractionBits);
        std::memcpy(pixel + c, &value, sizeof(value));
      }
    }
  }
}

}  // namespace

Status Rotate(PixelType type, ConstView src, View dst, const Rotation& rotation) {
  if (!IsPixelType(type)) return Status::kBadPixelType;
  if (const Status status = CheckView(type, src); status != Status::kOk) return status;
  if (const Status status = CheckView(type, dst); status != Status::kOk) return status;
  if (!std::isfinite(rotation.degrees) || !std::isfinite(rotation.x_shift) ||
      !std::isfinite(rotation.y_shift)) {
    return Status::kBadFactor;
  }
  switch (rotation.interpolation) {
    case Interpolation::kNearest:
    case Interpolation::kLinear:
    case Interpolation::kCubic:
      break;
    default:
      return Status::kBadInterpolation;
  }
  if (BytesPerSample(type) == 1) {
    RotateImage<uint8_t>(type, src, dst, rotation);
  } else {
    RotateImage<uint16_t>(type, src, dst, rotation);
  }
  return Status::kOk;
}

}  // namespace kit
