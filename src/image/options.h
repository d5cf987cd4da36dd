// The named options that a request hands down to every drawing operation below it. Each
// operation reads only the keys it names.

#pragma once

#include "foundation/object_map.h"
#include "foundation/variant.h"

using qvxOptions = qvxObjectMap<qvxVariant>;

// Passed wherever an operation calls another with no options.
const qvxOptions& qvxEmptyOptions();
