// Calls a kernel exported with HWY_EXPORT on the instruction set chosen in kit/processor.h.
//
// Highway's own HWY_DYNAMIC_DISPATCH follows a choice that is shared with every other user of
// Highway in the host's process, which we must not change.

#pragma once

#include <hwy/targets.h>

namespace kit {

const hwy::ChosenTarget& ChosenTarget();

}  // namespace kit

#define KIT_DISPATCH(kernel) (HWY_DISPATCH_TABLE(kernel)[::kit::ChosenTarget().GetIndex()])
