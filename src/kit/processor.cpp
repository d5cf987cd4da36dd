/*
 * Holds one process-wide target choice, built on first use with everything supported and later
 * replaced by SelectProcessor.
 */
#include "kit/processor.h"

#include "kit/dispatch.h"

namespace kit {
namespace {

struct Choice {
  Choice() { target.Update(supported); }

  // Scalar is added to the mask so that kScalar can be selected whatever Highway reports.
  const int64_t supported = hwy::SupportedTargets() | HWY_SCALAR;
  hwy::ChosenTarget target;
};

Choice& TheChoice() {
  static Choice choice;
  return choice;
}

int64_t TargetsOf(Processor processor) {
  switch (processor) {
    case Processor::kAutomatic:
      return ~int64_t{0};
    case Processor::kScalar:
      return HWY_SCALAR;
    case Processor::kSsse3:
      return HWY_SSSE3;
    case Processor::kSse4:
      return HWY_SSE4;
    case Processor::kAvx2:
      return HWY_AVX2;
    case Processor::kAvx512:
      return HWY_AVX3;
  }
  return 0;
}

}  // namespace

const hwy::ChosenTarget& ChosenTarget() { return TheChoice().target; }

Status SelectProcessor(Processor processor) {
  // The all-ones mask of kAutomatic restores the full supported set; an unknown code gives 0 and
  // fails before any update.
  const int64_t targets = TargetsOf(processor) & TheChoice().supported;
  if (targets == 0) return Status::kUnsupportedProcessor;
  TheChoice().target.Update(targets);
  return Status::kOk;
}

}  // namespace kit
