// Rotation maps each destination row back into the source, where the positions step linearly in
// fixed point. A row splits into the run whose taps all lie inside the source, which the vector
// kernel samples, and the pixels near the outline on either side, which take the edge tests one
// at a time.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/arguments.h"
#include "kit/pixels.h"
#include "kit/rotate_kernels.h"
#include "kit/rotate_pixel.h"

namespace kit {
namespace {

constexpr int64_t kPixelOne = int64_t{1} << kPositionBits;
constexpr int64_t kPixelHalf = kPixelOne / 2;
// Half a step of the 1/256 grid, where the filters' rounding of a position turns.
constexpr int64_t kFractionHalf = int64_t{1} << (kPositionToFraction - 1);
// Offsets far outside the source are held here. A row adds at most kMaxSide * kPixelOne = 2^60,
// and the bounds it is compared with are as small, so no difference of positions overflows.
constexpr double kFarOutside = 0x1p61;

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

int64_t ToPosition(double v) {
  return static_cast<int64_t>(
      std::floor(std::clamp(v * static_cast<double>(kPixelOne), -kFarOutside, kFarOutside) + 0.5));
}

// The source position of destination pixel (u, v) is (x + u * xu + v * xv, y + u * yu + v * yv).
// These integers define the rotation; they are exact for quarter turns and shifts of whole pixels.
struct Map {
  int64_t x, y, xu, yu, xv, yv;
};

Map MakeMap(const Rotation& rotation) {
  double sine, cosine;
  SinCos(rotation.degrees, sine, cosine);
  return {ToPosition(sine * rotation.y_shift - cosine * rotation.x_shift),
          ToPosition(-sine * rotation.x_shift - cosine * rotation.y_shift),
          ToPosition(cosine),
          ToPosition(sine),
          ToPosition(-sine),
          ToPosition(cosine)};
}

// Positions from `low` up to, but not including, `high`.
struct Bounds {
  int64_t low, high;
};

// Pixels from `begin` up to, but not including, `end`.
struct Span {
  int64_t begin = 0, end = 0;

  bool Empty() const { return begin >= end; }
};

Span Intersect(Span a, Span b) {
  const int64_t begin = std::max(a.begin, b.begin);
  return {begin, std::max(begin, std::min(a.end, b.end))};
}

int64_t FloorDivide(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The pixels u in [0, count) whose positions p + u * step lie within the bounds.
Span Solve(int64_t p, int64_t step, Bounds bounds, int count) {
  if (bounds.low >= bounds.high) return {};
  Span span;
  if (step == 0) {
    if (p < bounds.low || p >= bounds.high) return {};
    span = {0, count};
  } else if (step > 0) {
    span = {-FloorDivide(p - bounds.low, step), -FloorDivide(p - bounds.high, step)};
  } else {
    span = {FloorDivide(p - bounds.high, -step) + 1, FloorDivide(p - bounds.low, -step) + 1};
  }
  return Intersect(span, {0, count});
}

Bounds Meet(Bounds a, Bounds b) { return {std::max(a.low, b.low), std::min(a.high, b.high)}; }

// Where a pixel may be written: its centre inside, or with smooth edges less than a pixel beyond
// the outline's half-pixel margin.
Bounds Touched(int side, bool smooth_edges) {
  if (!smooth_edges) return {-kPixelHalf, side * kPixelOne - kPixelHalf};
  return {-kPixelOne, side * kPixelOne};
}

// Where a pixel is written whole, with taps inside the source and `overrun` pixels to spare
// after them.
Bounds Interior(int side, Interpolation interpolation, bool smooth_edges, int overrun) {
  const TapReach reach = Reach(interpolation);
  const int64_t first = reach.before, last = side - 1 - reach.after - overrun;
  if (last < first) return {};
  Bounds taps;
  if (interpolation == Interpolation::kNearest) {
    taps = {first * kPixelOne - kPixelHalf, last * kPixelOne + kPixelHalf};
  } else {
    taps = {first * kPixelOne - kFractionHalf, (last + 1) * kPixelOne - kFractionHalf};
  }
  // Full coverage needs the rounded position within the outer pixels' centres.
  const Bounds whole = smooth_edges ? Bounds{-kFractionHalf, (side - 1) * kPixelOne + kFractionHalf}
                                    : Touched(side, false);
  return Meet(taps, whole);
}

bool FitsVectors(PixelType type, ConstView src) {
  return src.width < kMaxVectorSide && src.height < kMaxVectorSide &&
         (src.height - 1) * static_cast<int64_t>(src.stride) +
                 static_cast<int64_t>(src.width) * BytesPerPixel(type) <
             kMaxVectorBytes;
}

void RotateImage(PixelType type, ConstView src, View dst, const Rotation& rotation) {
  const Map map = MakeMap(rotation);
  const bool smooth = rotation.smooth_edges;
  const Bounds touched_x = Touched(src.width, smooth), touched_y = Touched(src.height, smooth);
  Bounds inner_x{}, inner_y{};
  if (FitsVectors(type, src)) {
    inner_x = Interior(src.width, rotation.interpolation, smooth, WordOverrun(type));
    inner_y = Interior(src.height, rotation.interpolation, smooth, 0);
  }
  const auto run = [&](int64_t x, int64_t y, uint8_t* row, int64_t begin, int64_t end) {
    return RotateRun{x + begin * map.xu,
                     y + begin * map.yu,
                     map.xu,
                     map.yu,
                     static_cast<int>(end - begin),
                     row + begin * BytesPerPixel(type)};
  };
  for (int v = 0; v < dst.height; ++v) {
    const int64_t x = map.x + v * map.xv, y = map.y + v * map.yv;
    const Span touched =
        Intersect(Solve(x, map.xu, touched_x, dst.width), Solve(y, map.yu, touched_y, dst.width));
    if (touched.Empty()) continue;
    Span inner = Intersect(touched, Intersect(Solve(x, map.xu, inner_x, dst.width),
                                              Solve(y, map.yu, inner_y, dst.width)));
    if (inner.Empty()) inner = {touched.begin, touched.begin};
    uint8_t* row = dst.Row(v);
    RotatePixels(type, src, rotation.interpolation, smooth,
                 run(x, y, row, touched.begin, inner.begin));
    if (!inner.Empty()) {
      RotateInterior(type, src, rotation.interpolation, run(x, y, row, inner.begin, inner.end));
    }
    RotatePixels(type, src, rotation.interpolation, smooth, run(x, y, row, inner.end, touched.end));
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
  RotateImage(type, src, dst, rotation);
  return Status::kOk;
}

}  // namespace kit
