// The result of every kit function that can fail. The kit never throws.

#pragma once

#include <string_view>

namespace kit {

enum class [[nodiscard]] Status{
    kOk = 0,       kNullPointer,      kBadSize,   kBadStride,
    kBadPixelType, kBadInterpolation, kBadFactor, kUnsupportedProcessor,
};

std::string_view StatusText(Status status);

}  // namespace kit
