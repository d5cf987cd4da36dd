// The fuzzers' stand-in for the one file that calls jxrlib, linked in its place: jxrlib does not
// survive damaged streams, so a fuzzer that reached it would only find jxrlib's faults. The
// container and tile checks before it still run; every stream then has no format we show.

#include "formats/plain/jpeg_xr_decoder.h"
#include "image/image_exception.h"

std::optional<qvxJpegXrFormat> qvxFindJpegXrFormat(const qvxJpegXrGuid&) { return std::nullopt; }

void qvxCheckJxrResult(long result, const char* operation, const std::string& file_name) {
  if (result != 0) throw qvxImageException(1045, std::string(operation) + " " + file_name);
}

void qvxDecodeJpegXr(std::span<const uint8_t>, const qvxJpegXrFormat&, qvxSize, qvxRect, uint8_t*,
                     int64_t, const char* operation, const std::string& file_name) {
  qvxCheckJxrResult(-106, operation, file_name);
}
