#include "formats/scanner/optimisation_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/byte_cursor.h"
#include "jpeg/images/jpeg_image.h"

namespace {

// The layout of the codec's MCU-row entry: a 64-bit position, four DC predictors, the marker
// state, padding and the Huffman state.
constexpr uint32_t kRecordSize = 40;

}  // namespace

qvxOptimisationFile::qvxOptimisationFile(const std::string& path) {
  file_ = std::make_unique<qvxSimpleFile>(path, qvxFileMode::kRead | qvxFileMode::kTolerant);
  if (!file_->IsOpen()) file_.reset();
}

void qvxOptimisationFile::InstallRowOffsets(qvxImage& tile) {
  auto* jpeg = dynamic_cast<qvxJpegImage*>(&tile);
  if (!file_ || jpeg == nullptr) return;
  const uint32_t rows = jpeg->GetNoMCURows();
  if (rows == 0) return;
  const int64_t wanted =
      std::min<int64_t>(int64_t{rows} * kRecordSize, file_->GetSize() - file_->Tell());
  const qvxBuffer records =
      file_->ReadBuffer("optimisation file", static_cast<int32_t>(rows * kRecordSize));
  qvxByteCursor cursor(records.Bytes(), qvxByteOrder::kLittle);
  std::vector<uint64_t> offsets;
  offsets.reserve(records.GetSize() / kRecordSize);
  while (cursor.Remaining() >= kRecordSize) {
    // Stored as a signed 32-bit value; a negative one lies outside every stream.
    offsets.push_back(static_cast<uint64_t>(int64_t{cursor.ReadI32()}));
    cursor.Skip(kRecordSize - 4);
  }
  jpeg->SetRowOffsets(offsets);
  // A read that fails part-way stops short of the next tile's records, and the positions are
  // trusted unchecked: every later tile would take another's and decode from the wrong place.
  // Those tiles get none, as past the end of the file.
  if (static_cast<int64_t>(records.GetSize()) < wanted) file_.reset();
}
