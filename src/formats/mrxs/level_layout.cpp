/*
 * Works out which camera images a stored image covers and how it is cut up and placed on its
 * level. The constructor fixes the counts per side, Steps lists the camera images inside the grid,
 * and AddParts turns one step and its camera's position into parts. Both methods must get the same
 * image index, since a step holds its place relative to that stored image.
 */
#include "formats/mrxs/level_layout.h"

#include <cmath>

namespace {

// Floor division, so that a grid image left of or above the origin finds the camera it lies in.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  // C++ division cuts toward zero: -1 / 4 is 0 with remainder -1, so 1 is taken off to give -1.
  // FloorMod then gives 3 for the same pair.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

int32_t FloorF(float value) { return static_cast<int32_t>(std::floor(value)); }

}  // namespace

qvxMrxsLevelLayout::qvxMrxsLevelLayout(const qvxMrxsLevelShape& shape)
    : shape_(shape), scale_(1 << shape.level) {
  const int32_t d = shape.divisions;
  steps_ = static_cast<int32_t>(std::ceil(static_cast<double>(scale_) / d));
  // With D = 4, level 1 gives 1 step, 2 parts per side and factor 1; level 3 gives 2 steps, 1 part
  // and factor 4. In the else branch 2^L <= D, so the shifted divisor is at least 1.
  if (scale_ > d) {
    parts_per_side_ = 1;
    part_factor_ = d;
  } else {
    parts_per_side_ = d / (d >> shape.level);
    part_factor_ = 1;
  }
}

std::vector<qvxMrxsCameraStep> qvxMrxsLevelLayout::Steps(int64_t image_index) const {
  const int64_t row = FloorDiv(image_index, shape_.images_x);
  const int64_t column = FloorMod(image_index, shape_.images_x);
  const int64_t level_row = FloorDiv(row, scale_);
  const int64_t level_column = FloorDiv(column, scale_);
  const int64_t d = shape_.divisions;
  const int64_t cameras_across = shape_.images_x / d;

  std::vector<qvxMrxsCameraStep> steps;
  for (int32_t a = 0; a < steps_; ++a) {
    for (int32_t b = 0; b < steps_; ++b) {
      const int64_t x0 = level_column * scale_ + d * b;
      const int64_t y0 = level_row * scale_ + d * a;
      // A stored image at the right or lower edge can reach past the grid, where there is no
      // camera image.
      if (x0 >= shape_.images_x || y0 >= shape_.images_y) continue;
      // The camera number counts whole cameras: with 8 grid images across and D = 4 there are 2
      // per row, so x0 = 4, y0 = 4 is camera 1 * 2 + 1 = 3.
      steps.push_back({a, b, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                       FloorDiv(y0, d) * cameras_across + FloorDiv(x0, d)});
    }
  }
  return steps;
}

void qvxMrxsLevelLayout::AddParts(const qvxMrxsCameraStep& step, int64_t image_index,
                                  qvxPoint position, std::vector<qvxMrxsPart>& parts) const {
  const int64_t d = shape_.divisions;
  const int64_t level_row = FloorDiv(FloorDiv(image_index, shape_.images_x), scale_);
  const int64_t level_column = FloorDiv(FloorMod(image_index, shape_.images_x), scale_);
  // Level-0 pixels of the camera image's first grid image of this step.
  const double pos_x =
      static_cast<double>(position.x) + static_cast<double>(step.x0 % d) * shape_.width;
  const double pos_y =
      static_cast<double>(position.y) + static_cast<double>(step.y0 % d) * shape_.height;

  const float s = static_cast<float>(scale_);
  const float hs = static_cast<float>(shape_.height) / s;
  const float ws = static_cast<float>(shape_.width) / s;
  const double f = part_factor_;
  // Sizes round up while positions round down, so fractional parts overlap instead of leaving
  // gaps: at 2.5 pixels per part, the first three cover 0 to 3, 2 to 5 and 5 to 8.
  const int32_t part_height = static_cast<int32_t>(std::ceil(static_cast<float>(hs * f)));
  const int32_t part_width = static_cast<int32_t>(std::ceil(static_cast<float>(ws * f)));
  const double cells = f * parts_per_side_ * steps_;

  for (int32_t c = 0; c < parts_per_side_; ++c) {
    for (int32_t dd = 0; dd < parts_per_side_; ++dd) {
      qvxMrxsPart part;
      const int32_t px = FloorF(static_cast<float>(d * step.b + dd) * ws);
      const int32_t py = FloorF(static_cast<float>(d * step.a + c) * hs);
      part.source = {px, py, px + part_width, py + part_height};
      const int32_t tx = FloorF(static_cast<float>(dd) * ws + static_cast<float>(pos_x) / s);
      const int32_t ty = FloorF(static_cast<float>(pos_y) / s + static_cast<float>(c) * hs);
      part.placement = {tx, ty, tx + part_width, ty + part_height};
      // The sum counts grid images and the division by f turns it into cells. For level 3, D = 4,
      // step b = 1 and level column 2, it is (4 + 2 * 8 + 0) / 4 = 5.
      part.grid = {qvxRound((d * step.b + level_column * cells + dd) / f),
                   qvxRound((d * step.a + level_row * cells + c) / f)};
      parts.push_back(part);
    }
  }
}
