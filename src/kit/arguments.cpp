/*
 * Validates the enum values and image views passed by callers, reporting the first failure found.
 */
#include "kit/arguments.h"

namespace kit {

bool IsPixelType(PixelType type) {
  // There is no default: an integer cast to the enum that matches no case ends at the false below.
  switch (type) {
    case PixelType::kMono8:
    case PixelType::kColor8:
    case PixelType::kMono16:
    case PixelType::kColor16:
      return true;
  }
  return false;
}

bool IsInterpolation(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::kNearest:
    case Interpolation::kLinear:
    case Interpolation::kCubic:
    case Interpolation::kSupersample:
    case Interpolation::kLanczos:
      return true;
  }
  return false;
}

Status CheckPair(PixelType type, const ConstView& src, const View& dst) {
  // The type goes first because CheckView derives the smallest valid stride from it.
  if (!IsPixelType(type)) return Status::kBadPixelType;
  if (const Status status = CheckView(type, src); status != Status::kOk) return status;
  if (const Status status = CheckView(type, dst); status != Status::kOk) return status;
  if (src.width != dst.width || src.height != dst.height) return Status::kBadSize;
  return Status::kOk;
}

}  // namespace kit
