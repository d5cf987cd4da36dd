// Runs a check once for each instruction set that this machine has.

#pragma once

#include <tuple>

#include "kit/processor.h"

// The scalar one comes first, so that a check can keep its result as the expected one.
template <typename Check>
void ForEachProcessor(Check check) {
  using enum kit::Processor;
  for (kit::Processor processor : {kScalar, kSsse3, kSse4, kAvx2, kAvx512}) {
    if (kit::SelectProcessor(processor) == kit::Status::kOk) check(processor);
  }
  std::ignore = kit::SelectProcessor(kAutomatic);
}
