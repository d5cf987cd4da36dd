/*
 * Looks up one fixed-size record of the camera-position table by its index and decodes it,
 * refusing an index outside the table.
 */
#include "formats/mrxs/camera_positions.h"

#include "foundation/byte_cursor.h"
#include "foundation/exception.h"
#include "foundation/format.h"

namespace {

[[noreturn]] void FailPosition(const std::string& info) {
  throw qvxException(qvxErrorCode::kInvalidParameter, "Mirax camera positions: " + info, true);
}

}  // namespace

std::optional<qvxPoint> qvxMrxsCameraPositions::Find(int64_t index) const {
  // The sign is tested first, since the cast would turn -1 into a huge number. Bytes after the
  // last whole record are not counted: 20 bytes hold 2 records.
  if (index < 0 || static_cast<uint64_t>(index) >= GetCount()) {
    FailPosition(qvxFormat("camera %lld of %zu", static_cast<long long>(index), GetCount()));
  }
  qvxByteCursor cursor = qvxByteCursor(records_.Bytes(), qvxByteOrder::kLittle, FailPosition)
                             .SubAt(static_cast<size_t>(index) * kRecordSize, kRecordSize);
  if (cursor.ReadU8() == 0) return std::nullopt;
  const int32_t x = cursor.ReadI32();
  const int32_t y = cursor.ReadI32();
  return qvxPoint{x, y};
}
