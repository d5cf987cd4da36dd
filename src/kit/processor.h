// The process-wide choice of the instruction set that the kit's kernels run.

#pragma once

#include "kit/status.h"

namespace kit {

// The values are the public QVXR_PROCESSOR_* codes.
enum class Processor {
  kAutomatic = 0,
  kScalar = 1,
  kSsse3 = 2,
  kSse4 = 3,
  kAvx2 = 4,
  kAvx512 = 5,
};

// Fails, and changes nothing, for an unknown code or a set that this processor lacks. Until it is
// first called the choice is automatic. Every choice gives the same pixels.
Status SelectProcessor(Processor processor);

}  // namespace kit
