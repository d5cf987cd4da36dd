// Whole-stream inflation over zlib, growing the output geometrically.

#include "foundation/inflate.h"

#include <zlib.h>

#include "foundation/exception.h"
#include "foundation/format.h"

namespace {

// Ends the stream however the inflation leaves.
struct StreamGuard {
  z_stream* stream;
  bool active = false;
  ~StreamGuard() {
    if (active) inflateEnd(stream);
  }
};

}  // namespace

void qvxCheckZlibResult(int result, const std::string& message) {
  if (result != Z_OK) {
    throw qvxException(qvxErrorCode::kUnexpected,
                       qvxFormat("%s - zlib returned error code %i", message.c_str(), result),
                       true);
  }
}

qvxBuffer qvxInflateBuffer(const qvxBuffer& input) {
  qvxBuffer output(uint64_t{input.GetSize()} * 2, "zlib output buffer");
  z_stream stream{};
  stream.next_in = input.GetPointer().Get();
  stream.avail_in = input.GetSize();
  StreamGuard guard{&stream};
  qvxCheckZlibResult(inflateInit(&stream), "InflateInit failed");
  guard.active = true;
  uint64_t produced = 0;
  for (;;) {
    stream.next_out = output.GetPointer().Get() + produced;
    stream.avail_out = static_cast<uInt>(output.GetSize() - produced);
    const int result = inflate(&stream, Z_NO_FLUSH);
    produced = stream.total_out;
    if (result == Z_STREAM_END) break;
    // Z_OK means progress was made. A truncated stream stops making progress, which zlib
    // reports as Z_BUF_ERROR on the next call, so the loop ends.
    qvxCheckZlibResult(result, "Inflate failed");
    if (stream.avail_out == 0) output.Resize(std::max<uint64_t>(uint64_t{output.GetSize()} * 2, 1));
  }
  output.Resize(produced);
  guard.active = false;
  qvxCheckZlibResult(inflateEnd(&stream), "InflateEnd failed");
  return output;
}
