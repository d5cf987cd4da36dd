// The errors of the request interface. They are kept as 0x4800 minus the interface code, so that
// the codes 0 to -13 that hosts see stay apart from the general, image and network codes.

#pragma once

#include <cstdint>
#include <string>

#include "foundation/exception.h"

enum class qvxrCode : int32_t {
  kSuccess = 0,
  kException = -1,
  kInvalidRequestType = -2,
  kInvalidImageId = -3,
  kInvalidRequestId = -4,
  kMissingParameter = -5,
  kInvalidParameter = -6,
  kParameterNotFound = -7,
  kRequestNotExecuted = -8,
  kImageInUse = -9,
  kImageNotInUse = -10,
  kMetaImageNotPresent = -11,
  kUnsupportedFiletype = -12,
  kCallbackFailed = -13,
};

class qvxrException : public qvxException {
 public:
  static constexpr uint32_t kBase = 0x4800;

  // Any value is accepted: a successful call records its value (an image id) through here too.
  explicit qvxrException(int32_t value, std::string info = {});
  explicit qvxrException(qvxrCode code, std::string info = {})
      : qvxrException(static_cast<int32_t>(code), std::move(info)) {}

  // The value or interface code, 0x4800 minus the stored code.
  int32_t GetValue() const { return static_cast<int32_t>(kBase - GetCode()); }
  // The interface table; every other stored code reads "Unknown error".
  std::string GetErrorText() const override;
};
