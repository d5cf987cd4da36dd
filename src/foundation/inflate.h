// Inflating a whole zlib stream held in a buffer.

#pragma once

#include <string>

#include "foundation/buffer.h"

// A new buffer named "zlib output buffer" holding exactly the inflated bytes. Any zlib failure,
// a truncated stream included, is code 1.
qvxBuffer qvxInflateBuffer(const qvxBuffer& input);
// Code 1 with "<message> - zlib returned error code %i" unless the result is 0.
void qvxCheckZlibResult(int result, const std::string& message);
