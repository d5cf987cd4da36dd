/*
 * Files directory entries under nested keys while reading them one after another through a single
 * cursor. The count is checked against the bytes before the walk, and each entry's X and Y before
 * it enters the maps. A failing entry ends the build, and no partial index is returned.
 */
#include "formats/czi/czi_subblock_index.h"

#include <limits>

#include "foundation/format.h"
#include "image/image_exception.h"

namespace {

bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

const qvxCziDimensionEntry& RequireDimension(const qvxCziDirectoryEntry& entry, char letter) {
  const qvxCziDimensionEntry* dimension = entry.Find(letter);
  if (!dimension) qvxCziFail(qvxFormat("CZI sub-block without a %c dimension", letter));
  // A sub-block without extent has no physical size to be placed by in its case view.
  if (dimension->size < 1) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            "all images in a case view must contain physical size data");
  }
  if (dimension->stored_size < 1) qvxCziFail(qvxFormat("CZI sub-block of no stored %c", letter));
  // Summed in 64 bits, as the end may not fit: start 2147483000 with size 1000 ends at 2147484000,
  // above 2147483647.
  if (!FitsInt32(int64_t{dimension->start} + dimension->size)) {
    qvxCziFail(qvxFormat("CZI sub-block beyond the %c range", letter));
  }
  return *dimension;
}

}  // namespace

void qvxCziSubBlockIndex::Add(qvxCziDirectoryEntry entry) {
  const qvxCziDimensionEntry& x = RequireDimension(entry, 'X');
  RequireDimension(entry, 'Y');
  // A width of 2048 stored as 512 gives 4.0. x points into entry, so it must be used before the
  // move below.
  const float zoom = static_cast<float>(x.size) / static_cast<float>(x.stored_size);
  const int32_t z = entry.StartOf('Z');
  const int32_t s = entry.StartOf('S');
  const int32_t c = entry.StartOf('C');
  const int32_t m = entry.StartOf('M');
  planes_[z][s][c][zoom][m].push_back(std::move(entry));
  ++count_;
}

qvxCziSubBlockIndex qvxBuildCziSubBlockIndex(std::span<const uint8_t> entries, int32_t count) {
  qvxByteCursor cursor(entries, qvxByteOrder::kLittle, qvxCziFail);
  // Must precede the unsigned cast, which would turn a negative count into a huge one.
  if (count < 0) qvxCziFail("CZI directory with a negative entry count");
  // Each entry takes at least its fixed part, so a count beyond that cannot be met.
  if (static_cast<uint64_t>(count) > entries.size() / kCziDirectoryEntryFixedSize) {
    qvxCziFail("CZI directory entries run past the directory");
  }
  qvxCziSubBlockIndex index;
  for (int32_t i = 0; i < count; ++i) index.Add(qvxReadCziDirectoryEntry(cursor));
  return index;
}
