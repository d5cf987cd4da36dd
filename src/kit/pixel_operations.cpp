/*
 * Checks the views first, then walks the rows and hands them to the row kernels: Mirror swaps rows
 * in place from both ends towards the middle, and Sharpen passes each interior row together with
 * the rows above and below it.
 */
#include "kit/arguments.h"
#include "kit/pixel_kernels.h"
#include "kit/pixels.h"

namespace kit {

Status Mirror(PixelType type, View image) {
  if (!IsPixelType(type)) return Status::kBadPixelType;
  if (const Status status = CheckView(type, image); status != Status::kOk) return status;
  const size_t bytes = static_cast<size_t>(image.width) * BytesPerPixel(type);
  // With an odd height the two indices meet at the middle row, which stays put.
  for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
    SwapRows(image.Row(top), image.Row(bottom), bytes);
  }
  return Status::kOk;
}

Status Sharpen(PixelType type, ConstView src, View dst) {
  if (const Status status = CheckPair(type, src, dst); status != Status::kOk) return status;
  if (src.width < 3 || src.height < 3) return Status::kBadSize;
  const auto sharpen = BytesPerSample(type) == 1 ? SharpenRow8 : SharpenRow16;
  for (int y = 1; y + 1 < src.height; ++y) {
    sharpen(src.Row(y - 1), src.Row(y), src.Row(y + 1), src.width, Channels(type), dst.Row(y));
  }
  return Status::kOk;
}

}  // namespace kit
