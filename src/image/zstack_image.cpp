/*
 * Keeps the focal planes sorted, so that a plane index counts upwards in z, and resolves a
 * request's options to one physical offset.
 */
#include "image/zstack_image.h"

#include <algorithm>
#include <cstdlib>

void qvxZStackImage::AddPlane(int32_t z) {
  if (std::find(planes_.begin(), planes_.end(), z) != planes_.end()) return;
  planes_.push_back(z);
  std::sort(planes_.begin(), planes_.end());
}

int32_t qvxZStackImage::GetPlaneNearestZero() const {
  int32_t nearest = 0;
  for (size_t i = 1; i < planes_.size(); ++i) {
    // Strictly smaller, so the earlier plane wins a tie: {-500, 500} gives index 0. llabs takes
    // the magnitude in 64 bits, where even the lowest int32_t has one.
    if (std::llabs(planes_[i]) < std::llabs(planes_[nearest])) nearest = static_cast<int32_t>(i);
  }
  return nearest;
}

int32_t qvxZStackImage::GetRequestedPhysicalZ(const qvxOptions& options) const {
  const int32_t index = options.Get("zindex", qvxVariant(GetPlaneNearestZero())).ToInt();
  const int32_t z = index >= 0 && static_cast<size_t>(index) < planes_.size() ? planes_[index] : 0;
  return options.Get("physicalz", qvxVariant(z)).ToInt();
}
