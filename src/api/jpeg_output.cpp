// Until the codec stands, JPEG output is an output format this build does not offer, and fails
// as an unknown format does.

#include "api/jpeg_output.h"

#include "api/exception.h"

namespace {

[[noreturn]] void Unsupported() {
  throw qvxrException(qvxrCode::kInvalidParameter, "format = JPEG");
}

}  // namespace

std::unique_ptr<qvxWritableImage> qvxrCreateJpegDestination(qvxSize) { Unsupported(); }

qvxBuffer qvxrTakeJpegStream(qvxWritableImage&) { Unsupported(); }

qvxBuffer qvxrEncodeJpeg(qvxImage&) { Unsupported(); }
