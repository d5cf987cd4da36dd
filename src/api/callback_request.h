// The request that opens a slide through the host's read callback.

#pragma once

#include "api/request.h"

class qvxrInitCallbackImage : public qvxrRequest {
 protected:
  int32_t Execute(qvxrImageRegistry& images) override;
};
