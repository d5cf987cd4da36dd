// Images with focal planes: z offsets in nanometres, kept sorted and without repeats.

#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

class qvxZStackImage : public virtual qvxImage {
 public:
  const std::vector<int32_t>& GetPlanes() const { return planes_; }
  // An offset already present is not added again.
  void AddPlane(int32_t z);
  // The first plane of the smallest |z|; 0 when there are none.
  int32_t GetPlaneNearestZero() const;
  // "physicalz" when given; else the offset of plane "zindex" (default the plane nearest 0),
  // or 0 for an index outside the planes.
  int32_t GetRequestedPhysicalZ(const qvxOptions& options) const;

 protected:
  std::vector<int32_t> planes_;
};
