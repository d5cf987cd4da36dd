#include "api/exception.h"

#include <array>

namespace {

constexpr std::array<qvxErrorText, 14> kTexts = {{
    {0, "Success"},
    {1, "Exception detected"},
    {2, "Invalid request type"},
    {3, "Invalid image ID"},
    {4, "Invalid request ID"},
    {5, "Missing parameter"},
    {6, "Invalid parameter"},
    {7, "Parameter not found"},
    {8, "Request not executed"},
    {9, "Image in use"},
    {10, "Image not in use"},
    {11, "Meta image not present"},
    {12, "Unsupported filetype"},
    {13, "Callback returned without filling the buffer"},
}};

}  // namespace

// The stored code wraps as unsigned arithmetic does, so every int32 value round-trips.
qvxrException::qvxrException(int32_t value, std::string info)
    : qvxException(kBase - static_cast<uint32_t>(value), std::move(info), false) {}

std::string qvxrException::GetErrorText() const {
  const int64_t negated = -int64_t{GetValue()};
  if (negated < 0 || negated >= static_cast<int64_t>(kTexts.size())) return "Unknown error";
  return std::string(kTexts[static_cast<size_t>(negated)].text);
}
