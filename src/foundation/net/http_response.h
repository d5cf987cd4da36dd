// What the HTTP client hands back from one exchange: the status, the raw header lines and the
// body, which goes into a buffer that the caller owns.

#pragma once

#include <cstdint>
#include <string>

#include "foundation/buffer.h"

struct qvxHttpResponse {
  int32_t status = -1;  // -1 until a response has been received
  std::string headers;  // lines ended by CR LF, the status line first
  qvxBuffer* body = nullptr;

  // The value of the first line "Name: value" (name without case), trimmed; empty when absent.
  std::string GetHeader(const std::string& name) const;
};
