// The one place where a request type number becomes a request class.

#include <string>

#include "api/associated_image_request.h"
#include "api/callback_request.h"
#include "api/exception.h"
#include "api/image_requests.h"
#include "api/region_request.h"
#include "api/request.h"
#include "qvxread.h"

// The caller owns the new request, which has no parameters yet; qvxrRequestRegistry::Create passes
// it straight on to Add. A new request type needs its own case here, since any number without one
// ends in the default branch, which throws with the number as its detail. The classes are told
// apart only here; afterwards they are run through the virtual Execute of qvxrRequest.
std::unique_ptr<qvxrRequest> qvxrCreateRequestOfType(int32_t type) {
  switch (type) {
    case QVXR_REQUEST_OPEN_FILE:
      return std::make_unique<qvxrInitFileImage>();
    case QVXR_REQUEST_OPEN_TEST_IMAGE:
      return std::make_unique<qvxrInitTestImage>();
    case QVXR_REQUEST_CLOSE_IMAGE:
      return std::make_unique<qvxrCloseImage>();
    case QVXR_REQUEST_IMAGE_INFO:
      return std::make_unique<qvxrGetImageInfo>();
    case QVXR_REQUEST_METADATA:
      return std::make_unique<qvxrGetMetadata>();
    case QVXR_REQUEST_REGION:
      return std::make_unique<qvxrGetRegion>();
    case QVXR_REQUEST_CONVERT_UNITS:
      return std::make_unique<qvxrConvertUnits>();
    case QVXR_REQUEST_ASSOCIATED_IMAGE:
      return std::make_unique<qvxrGetMetaImage>();
    case QVXR_REQUEST_OPEN_CALLBACK:
      return std::make_unique<qvxrInitCallbackImage>();
    default:
      throw qvxrException(qvxrCode::kInvalidRequestType, std::to_string(type));
  }
}
