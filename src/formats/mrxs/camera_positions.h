// Where each camera image of a Mirax scan lies on the slide: 9-byte records {flag, x, y} in
// level-0 pixels, numbered row by row over the camera grid. A flag of 0 marks a camera image that
// was not taken.

#pragma once

#include <cstdint>
#include <optional>

#include "foundation/buffer.h"
#include "image/geometry.h"

class qvxMrxsCameraPositions {
 public:
  static constexpr size_t kRecordSize = 9;

  qvxMrxsCameraPositions() = default;
  explicit qvxMrxsCameraPositions(qvxBuffer records) : records_(std::move(records)) {}

  // The position of camera `index`, or none for a camera image not taken. An index whose record
  // does not lie wholly inside the table is code 8.
  std::optional<qvxPoint> Find(int64_t index) const;
  size_t GetCount() const { return records_.GetSize() / kRecordSize; }

 private:
  qvxBuffer records_;
};
