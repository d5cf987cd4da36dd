/*
 * Carries rectangle edges from one image's pixel grid to another's through the physical frame they
 * share. The constructor reduces each axis to an offset and a scale, and Map applies them edge by
 * edge, so the two axes stay independent. PhysicalExtent is static and uses neither: it goes from
 * pixels to physical units only. Results from both pass through Saturate before they become int32.
 */
#include "image/composite/frame_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// NaN is tested first because clamp would let it through, and casting it to an integer is
// undefined.
int32_t Saturate(double value) {
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, kLow, kHigh));
}

// Floor after adding 0.5 takes 2.5 to 3 and -2.5 to -2.
int32_t Edge(double offset, double scale, int32_t edge) {
  return Saturate(std::floor(offset + edge * scale + 0.5));
}

}  // namespace

qvxFrameMapping::Axis qvxFrameMapping::MakeAxis(int32_t from_low, int64_t from_extent,
                                                int32_t from_pixels, int32_t to_low,
                                                int64_t to_extent, int32_t to_pixels) {
  if (from_extent < 1 || to_extent < 1 || from_pixels < 1 || to_pixels < 1) return {};
  // Products of integers stay exact in double up to 2^53, so images of one resolution map by a
  // scale of exactly 1 and an offset of whole pixels.
  const auto from_span = static_cast<double>(from_extent);
  const auto to_span = static_cast<double>(to_extent);
  Axis axis;
  // With from_low 1000, to_low 0 and 4000 units over 400 target pixels, the offset is 100. If the
  // source has 2000 units over 100 pixels, the scale is 2, and edge 10 lands on 120.
  axis.offset = (static_cast<double>(from_low) - to_low) * to_pixels / to_span;
  axis.scale = (from_span * to_pixels) / (static_cast<double>(from_pixels) * to_span);
  return axis;
}

qvxFrameMapping::qvxFrameMapping(const qvxRect& from_bounds, qvxSize from_size,
                                 const qvxRect& to_bounds, qvxSize to_size)
    : x_(MakeAxis(from_bounds.left, from_bounds.Width(), from_size.width, to_bounds.left,
                  to_bounds.Width(), to_size.width)),
      y_(MakeAxis(from_bounds.top, from_bounds.Height(), from_size.height, to_bounds.top,
                  to_bounds.Height(), to_size.height)) {}

qvxRect qvxFrameMapping::Map(const qvxRect& rect) const {
  return {Edge(x_.offset, x_.scale, rect.left), Edge(y_.offset, y_.scale, rect.top),
          Edge(x_.offset, x_.scale, rect.right), Edge(y_.offset, y_.scale, rect.bottom)};
}

qvxRect qvxFrameMapping::PhysicalExtent(const qvxRect& rect, const qvxRect& from_bounds,
                                        qvxSize from_size) {
  const auto along = [](int32_t low, int64_t extent, int32_t pixels, int32_t edge) {
    return pixels > 0 ? low + edge * (static_cast<double>(extent) / pixels) : double(low);
  };
  // Low edges round down and high edges up, so partly covered units are included: with 3 pixels
  // over 10 units from 0, pixel 1 spans 3.33 to 6.67 and yields 3 to 7.
  return {Saturate(
              std::floor(along(from_bounds.left, from_bounds.Width(), from_size.width, rect.left))),
          Saturate(
              std::floor(along(from_bounds.top, from_bounds.Height(), from_size.height, rect.top))),
          Saturate(
              std::ceil(along(from_bounds.left, from_bounds.Width(), from_size.width, rect.right))),
          Saturate(std::ceil(
              along(from_bounds.top, from_bounds.Height(), from_size.height, rect.bottom)))};
}
