/*
 * Decodes the fixed binary layouts of a CZI container from a byte cursor into plain structs. Each
 * reader consumes its record in file order, so skipped bytes count as much as those that are kept.
 * Records of a fixed size are taken as a sub-cursor, which confines their reads and leaves the
 * parent at the next record. Positions and sizes are returned as stored; checking them against the
 * file is left to the caller.
 */
#include "formats/czi/czi_records.h"

#include <cstring>

#include "image/image_exception.h"

void qvxCziFail(const std::string& info) {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile, info);
}

// The pointer refers into the entry's own map, so it must not outlive the entry.
const qvxCziDimensionEntry* qvxCziDirectoryEntry::Find(char letter) const {
  const auto found = dimensions.find(letter);
  return found == dimensions.end() ? nullptr : &found->second;
}

int32_t qvxCziDirectoryEntry::StartOf(char letter) const {
  const qvxCziDimensionEntry* entry = Find(letter);
  return entry ? entry->start : 0;
}

// Reads 16 + 8 + 8 bytes, the 32 of kCziSegmentHeaderSize.
qvxCziSegmentHeader qvxReadCziSegmentHeader(qvxByteCursor& cursor) {
  qvxCziSegmentHeader header;
  header.id = cursor.ReadText(16);
  header.allocated_size = cursor.ReadI64();
  header.used_size = cursor.ReadI64();
  return header;
}

qvxCziFileHeader qvxReadCziFileHeader(qvxByteCursor& cursor) {
  // Version numbers, GUIDs, the file part and the update flag come first and are not needed.
  qvxByteCursor data = cursor.Sub(kCziFileHeaderSize);
  qvxCziFileHeader header;
  // The three positions lie at bytes 52, 60 and 72; the last ends at 80, exactly the header's
  // size.
  data.Seek(52);
  header.directory_position = data.ReadI64();
  header.metadata_position = data.ReadI64();
  data.Skip(4);
  header.attachment_directory_position = data.ReadI64();
  return header;
}

// The fixed part takes 32 bytes and each dimension 20, so an entry with 5 dimensions moves the
// cursor by 132 bytes. Entries are packed back to back, and a wrong skip here would shift every
// later one.
qvxCziDirectoryEntry qvxReadCziDirectoryEntry(qvxByteCursor& cursor) {
  qvxCziDirectoryEntry entry;
  const std::span<const uint8_t> schema = cursor.ReadBytes(2);
  std::memcpy(entry.schema_type, schema.data(), 2);
  entry.pixel_type = cursor.ReadI32();
  entry.file_position = cursor.ReadI64();
  entry.file_part = cursor.ReadI32();
  entry.compression = cursor.ReadI32();
  entry.pyramid_type = cursor.ReadU8();
  cursor.Skip(5);  // a spare byte and a spare int32
  entry.dimension_count = cursor.ReadI32();
  if (entry.dimension_count < 0) cursor.Fail("CZI directory entry with a negative dimension count");
  // The count is checked against the bytes left before any is read.
  if (static_cast<uint64_t>(entry.dimension_count) > cursor.Remaining() / kCziDimensionEntrySize) {
    cursor.Fail("CZI directory entry runs past its directory");
  }
  for (int32_t i = 0; i < entry.dimension_count; ++i) {
    qvxByteCursor bytes = cursor.Sub(kCziDimensionEntrySize);
    qvxCziDimensionEntry dimension;
    dimension.dimension = static_cast<char>(bytes.ReadU8());
    bytes.Skip(3);
    dimension.start = bytes.ReadI32();
    dimension.size = bytes.ReadI32();
    dimension.start_coordinate = bytes.ReadF32();
    dimension.stored_size = bytes.ReadI32();
    // With a repeated letter the map holds fewer items than dimension_count, which keeps the
    // number stored in the file.
    entry.dimensions[dimension.dimension] = dimension;
  }
  return entry;
}

// The reads and skips add up to the 128 bytes of an entry: 2 + 10 + 8 + 4 + 16 + 8 + 80.
qvxCziAttachmentEntry qvxReadCziAttachmentEntry(qvxByteCursor& cursor) {
  qvxByteCursor bytes = cursor.Sub(kCziAttachmentEntrySize);
  qvxCziAttachmentEntry entry;
  const std::span<const uint8_t> schema = bytes.ReadBytes(2);
  std::memcpy(entry.schema_type, schema.data(), 2);
  bytes.Skip(10);
  entry.file_position = bytes.ReadI64();
  entry.file_part = bytes.ReadI32();
  bytes.Skip(16);  // the content's GUID
  entry.content_file_type = bytes.ReadText(8);
  entry.name = bytes.ReadText(80);
  return entry;
}

size_t qvxCziAttachmentEntriesOffset(std::span<const uint8_t> segment_data) {
  // Behind the 124-byte form the first entry's "A1" stands where the 252-byte form still has
  // reserved zero bytes.
  constexpr size_t at = kCziShortAttachmentDirectoryHeaderSize;
  // The size is tested first, so the mark is read only if both bytes exist. Data that is too short
  // yields the long offset of 256, which may lie past its end; the caller has to clamp it.
  if (segment_data.size() >= at + 2 && segment_data[at] == 'A' && segment_data[at + 1] == '1') {
    return at;
  }
  return kCziAttachmentDirectoryHeaderSize;
}
