// The one place where a request type number becomes a request class.

#include <string>

#include "api/associated_image_request.h"
#include "api/callback_request.h"
#include "api/exception.h"
#include "api/image_requests.h"
#include "api/region_request.h"
#include "api/request.h"

std::unique_ptr<qvxrRequest> qvxrCreateRequestOfType(int32_t type) {
  switch (type) {
    case 0:
      return std::make_unique<qvxrInitFileImage>();
    case 1:
      return std::make_unique<qvxrInitTestImage>();
    case 2:
      return std::make_unique<qvxrCloseImage>();
    case 3:
      return std::make_unique<qvxrGetImageInfo>();
    case 4:
      return std::make_unique<qvxrGetMetadata>();
    case 5:
      return std::make_unique<qvxrGetRegion>();
    case 6:
      return std::make_unique<qvxrConvertUnits>();
    case 7:
      return std::make_unique<qvxrGetMetaImage>();
    case 8:
      return std::make_unique<qvxrInitCallbackImage>();
    default:
      throw qvxrException(qvxrCode::kInvalidRequestType, std::to_string(type));
  }
}
