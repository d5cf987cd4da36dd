// Network errors: the codes 0x3800 to 0x3806 with their own texts, and the general codes (a
// write on a remote file is code 8) with the general texts.

#pragma once

#include <cstdint>
#include <string>

#include "foundation/exception.h"

struct qvxInternetErrorCode {
  static constexpr uint32_t kNotSupported = 0x3800;
  static constexpr uint32_t kServerError = 0x3801;           // a status of 300 or above
  static constexpr uint32_t kOperationUnsupported = 0x3802;  // no ranges, no size
  static constexpr uint32_t kSignInFailed = 0x3803;
  static constexpr uint32_t kServerTooOld = 0x3804;
  static constexpr uint32_t kConnect = 0x3805;  // no answer, or the transport failed
  static constexpr uint32_t kInvalidResponse = 0x3806;
};

class qvxInternetException : public virtual qvxException {
 public:
  // With log set, the log line is written once the network text is in place.
  explicit qvxInternetException(uint32_t code, std::string info = {}, bool log = false);

  std::string GetErrorText() const override;
};
