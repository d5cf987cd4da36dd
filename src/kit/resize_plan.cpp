#include "kit/resize_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace kit {
namespace {

// The reach of each interpolating kernel, in input samples, before it is widened for shrinking.
double Support(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::kLinear:
      return 1;
    case Interpolation::kCubic:
      return 2;
    case Interpolation::kLanczos:
      return 3;
    default:
      return 0;
  }
}

double Sinc(double x) {
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Catmull-Rom (the cubic convolution with a = -0.5) and Lanczos with three lobes.
double Kernel(Interpolation interpolation, double x) {
  x = std::abs(x);
  switch (interpolation) {
    case Interpolation::kLinear:
      return x < 1 ? 1 - x : 0;
    case Interpolation::kCubic:
      if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
      if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
      return 0;
    case Interpolation::kLanczos:
      return x < 3 ? Sinc(x) * Sinc(x / 3) : 0;
    default:
      return 0;
  }
}

// Shrinking widens the kernel by the factor, so that it averages what it skips.
double Stretch(int window_size, int outputs) {
  return std::max(1.0, static_cast<double>(window_size) / outputs);
}

int RoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

int MaxTaps(Interpolation interpolation, int window_size, int outputs) {
  switch (interpolation) {
    case Interpolation::kNearest:
      return 1;
    case Interpolation::kSupersample:
      return window_size / outputs + (window_size % outputs == 0 ? 0 : 2);
    default:
      return static_cast<int>(
          std::ceil(2 * Support(interpolation) * Stretch(window_size, outputs)));
  }
}

size_t Align(size_t bytes) { return (bytes + 15) / 16 * 16; }

// The contributions to one output before they are folded at the edges: inputs lo .. lo + count - 1
// with the raw weight of each given by `weight(j)`.
struct Footprint {
  int64_t lo = 0;
  int count = 0;
};

}  // namespace

size_t AxisShape::Bytes(int outputs) const {
  return Align(sizeof(int32_t) * outputs) + Align(sizeof(int16_t) * outputs * stride) +
         Align(sizeof(double) * stride);
}

AxisShape ShapeOfAxis(Interpolation interpolation, int window_size, int outputs, int pad) {
  AxisShape shape;
  shape.pad = pad;
  shape.stride = RoundUp(MaxTaps(interpolation, window_size, outputs), pad);
  const int reach =
      static_cast<int>(std::ceil(Support(interpolation) * Stretch(window_size, outputs)));
  shape.span = window_size + (reach == 0 ? 0 : 2 * reach + 4);
  return shape;
}

AxisTable BuildAxis(Interpolation interpolation, int window_start, int window_size, int source_size,
                    int outputs, const AxisShape& shape, std::span<uint8_t> memory) {
  AxisTable table;
  uint8_t* at = memory.data();
  table.first = reinterpret_cast<int32_t*>(at);
  at += Align(sizeof(int32_t) * outputs);
  table.weights = reinterpret_cast<int16_t*>(at);
  at += Align(sizeof(int16_t) * outputs * shape.stride);
  double* folded = reinterpret_cast<double*>(at);

  const int bound = shape.stride;
  const double scale = static_cast<double>(window_size) / outputs;
  const double stretch = Stretch(window_size, outputs);
  const double reach = Support(interpolation) * stretch;

  int widest = 1;
  for (int i = 0; i < outputs; ++i) {
    // Output sample i covers the input interval [a, b); its centre is c in input sample
    // coordinates, where input j has its centre at j.
    Footprint foot;
    const auto weight = [&](int64_t j) -> double {
      if (interpolation == Interpolation::kSupersample) {
        // Overlap of [j, j + 1) with [i, i + 1) * scale, in units of 1 / outputs: exact.
        const int64_t a = static_cast<int64_t>(i) * window_size;
        const int64_t b = a + window_size;
        const int64_t from = std::max(a, (j - window_start) * outputs);
        const int64_t to = std::min(b, (j - window_start + 1) * outputs);
        return static_cast<double>(std::max<int64_t>(0, to - from));
      }
      const double c = window_start + (i + 0.5) * scale - 0.5;
      return Kernel(interpolation, (static_cast<double>(j) - c) / stretch);
    };
    if (interpolation == Interpolation::kNearest) {
      foot.lo = window_start + (2 * static_cast<int64_t>(i) + 1) * window_size / (2 * outputs);
      foot.count = 1;
    } else if (interpolation == Interpolation::kSupersample) {
      const int64_t a = static_cast<int64_t>(i) * window_size;
      foot.lo = window_start + a / outputs;
      foot.count = static_cast<int>((a + window_size + outputs - 1) / outputs - a / outputs);
    } else {
      const double c = window_start + (i + 0.5) * scale - 0.5;
      foot.lo = static_cast<int64_t>(std::floor(c - reach)) + 1;
      foot.count = static_cast<int>(std::ceil(c + reach) - 1 - static_cast<double>(foot.lo)) + 1;
    }
    // Rounding may add a tap of weight close to nothing at either end.
    while (foot.count > bound) {
      if (std::abs(weight(foot.lo)) < std::abs(weight(foot.lo + foot.count - 1))) ++foot.lo;
      --foot.count;
    }

    const int64_t last = source_size - 1;
    const int64_t lo = std::clamp<int64_t>(foot.lo, 0, last);
    const int n = static_cast<int>(std::clamp<int64_t>(foot.lo + foot.count - 1, 0, last) - lo) + 1;
    std::fill_n(folded, n, 0.0);
    double total = 0;
    for (int k = 0; k < foot.count; ++k) {
      const int64_t j = foot.lo + k;
      const double w = weight(j);
      folded[std::clamp<int64_t>(j, 0, last) - lo] += w;
      total += w;
    }

    int16_t* out = table.weights + static_cast<size_t>(i) * bound;
    std::fill_n(out, bound, int16_t{0});
    int32_t sum = 0;
    int largest = 0;
    for (int k = 0; k < n; ++k) {
      out[k] = static_cast<int16_t>(std::lround(folded[k] / total * kWeightOne));
      sum += out[k];
      if (out[k] > out[largest]) largest = k;
    }
    out[largest] = static_cast<int16_t>(out[largest] + kWeightOne - sum);

    int skip = 0;
    while (out[skip] == 0) ++skip;
    int used = n - skip;
    while (out[skip + used - 1] == 0) --used;
    if (skip > 0) {
      std::memmove(out, out + skip, sizeof(int16_t) * used);
      std::fill_n(out + used, skip, int16_t{0});
    }
    table.first[i] = static_cast<int32_t>(lo + skip);
    widest = std::max(widest, used);
  }

  // Outputs are laid out again at the stride of the widest one actually met.
  table.stride = std::min(bound, RoundUp(widest, shape.pad));
  for (int i = 1; i < outputs && table.stride < bound; ++i) {
    std::memmove(table.weights + static_cast<size_t>(i) * table.stride,
                 table.weights + static_cast<size_t>(i) * bound, sizeof(int16_t) * table.stride);
  }
  table.lowest = *std::min_element(table.first, table.first + outputs);
  int end = 0;
  for (int i = 0; i < outputs; ++i) {
    table.first[i] -= table.lowest;
    end = std::max(end, table.first[i] + widest);
  }
  table.span = std::min(end, source_size - table.lowest);
  return table;
}

}  // namespace kit
