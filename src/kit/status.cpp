/*
 * Turns a status code into a fixed English text; the views point at string literals, so they stay
 * valid and need no freeing.
 */
#include "kit/status.h"

namespace kit {

std::string_view StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return "No error";
    case Status::kNullPointer:
      return "Null pointer";
    case Status::kBadSize:
      return "Invalid size";
    case Status::kBadStride:
      return "Invalid row stride";
    case Status::kBadPixelType:
      return "Unsupported pixel type";
    case Status::kBadInterpolation:
      return "Invalid interpolation mode";
    case Status::kBadFactor:
      return "Invalid scale factor";
    case Status::kUnsupportedProcessor:
      return "Unsupported processor type";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown status";
}

}  // namespace kit
