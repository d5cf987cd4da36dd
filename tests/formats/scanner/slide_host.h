// The host-side helper of the formats' tests, under the name that the request tests include.

#pragma once

#include "support/slide_host.h"
