#include "formats/scanner/optimisation_file.h"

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
}
