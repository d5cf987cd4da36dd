// The checks that every kit operation makes of its arguments before it touches a pixel.

#pragma once

#include "kit/pixels.h"

namespace kit {

// Sides beyond this would overflow the byte arithmetic of a row.
inline constexpr int kMaxSide = 1 << 28;

bool IsPixelType(PixelType type);
bool IsInterpolation(Interpolation interpolation);

// A view needs memory, a size of at least 1 x 1 and no more than kMaxSide, and rows that do not
// overlap: a stride of at least the bytes of a row.
template <typename Byte>
Status CheckView(PixelType type, const BasicView<Byte>& view) {
  if (view.data == nullptr) return Status::kNullPointer;
  if (view.width < 1 || view.height < 1 || view.width > kMaxSide || view.height > kMaxSide) {
    return Status::kBadSize;
  }
  if (view.stride < static_cast<ptrdiff_t>(view.width) * BytesPerPixel(type)) {
    return Status::kBadStride;
  }
  return Status::kOk;
}

// Both views must be sound, and of the same size.
Status CheckPair(PixelType type, const ConstView& src, const View& dst);

}  // namespace kit
