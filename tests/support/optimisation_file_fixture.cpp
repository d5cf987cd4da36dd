#include "support/optimisation_file_fixture.h"

#include "support/jpeg_fixture.h"

Bytes OptimisationRecords(const Bytes& stream) {
  constexpr size_t kRecordSize = 40;
  Bytes records;
  for (uint64_t position : FindRestartOffsets(stream)) {
    // A 64-bit position, then the DC predictors, marker and Huffman state, left zero.
    Bytes record(kRecordSize, 0);
    for (int i = 0; i < 8; ++i)
      record[static_cast<size_t>(i)] = static_cast<uint8_t>(position >> (8 * i));
    records.insert(records.end(), record.begin(), record.end());
  }
  return records;
}
