// The process-wide state behind the exported functions: the two registries and the error store,
// built on first use and torn down at unload, the error store first and the images last.

#pragma once

#include "api/error_store.h"
#include "api/image_registry.h"
#include "api/request_registry.h"

struct qvxrContext {
  qvxrImageRegistry images;
  qvxrRequestRegistry requests;
  qvxrErrorStore errors;
};

qvxrContext& qvxrGetContext();
