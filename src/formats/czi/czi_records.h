// The binary records of a CZI container (ZISRAW): segment headers, the file header, the
// sub-block directory's entries and the attachment directory's entries, each read from its
// bytes through the bounded cursor. All numbers are little-endian.

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "foundation/byte_cursor.h"

inline constexpr size_t kCziSegmentHeaderSize = 32;
inline constexpr size_t kCziFileHeaderSize = 80;
// EntryCount and 124 bytes of nothing, before the first directory entry.
inline constexpr size_t kCziDirectoryHeaderSize = 128;
inline constexpr size_t kCziDimensionEntrySize = 20;
inline constexpr size_t kCziDirectoryEntryFixedSize = 32;
inline constexpr size_t kCziAttachmentEntrySize = 128;
// The attachment directory's entries follow EntryCount and 252 reserved bytes; some writers put
// them after 124 bytes instead, which the schema mark of the first entry shows.
inline constexpr size_t kCziAttachmentDirectoryHeaderSize = 256;
inline constexpr size_t kCziShortAttachmentDirectoryHeaderSize = 128;
// DataSize, reserved bytes, the copy of the entry and more reserved bytes.
inline constexpr size_t kCziAttachmentSegmentHeaderSize = 256;
// The sub-block segment's sizes and the rest of its fixed part, before the sub-block metadata.
inline constexpr size_t kCziSubBlockFixedSize = 256;
inline constexpr std::string_view kCziDeletedId = "DELETED";

// The cursor failure of every CZI structure: "The file is invalid" (1037) with the info.
[[noreturn]] void qvxCziFail(const std::string& info);

struct qvxCziSegmentHeader {
  std::string id;  // up to its first NUL
  int64_t allocated_size = 0;
  int64_t used_size = 0;

  bool IsDeleted() const { return id == kCziDeletedId; }
};

struct qvxCziFileHeader {
  int64_t directory_position = 0;
  int64_t metadata_position = 0;
  int64_t attachment_directory_position = 0;
};

struct qvxCziDimensionEntry {
  char dimension = 0;  // the letter, the first character of the four
  int32_t start = 0;
  int32_t size = 0;
  float start_coordinate = 0;
  int32_t stored_size = 0;
};

struct qvxCziDirectoryEntry {
  char schema_type[2] = {};
  int32_t pixel_type = 0;
  int64_t file_position = 0;
  int32_t file_part = 0;
  int32_t compression = 0;
  uint8_t pyramid_type = 0;
  int32_t dimension_count = 0;
  // A letter that occurs twice keeps its later entry.
  std::map<char, qvxCziDimensionEntry> dimensions;

  const qvxCziDimensionEntry* Find(char letter) const;
  // The Start of the dimension, 0 when the entry lacks it.
  int32_t StartOf(char letter) const;
};

struct qvxCziAttachmentEntry {
  char schema_type[2] = {};
  int64_t file_position = 0;
  int32_t file_part = 0;
  std::string content_file_type;
  std::string name;  // up to its first NUL
};

qvxCziSegmentHeader qvxReadCziSegmentHeader(qvxByteCursor& cursor);
qvxCziFileHeader qvxReadCziFileHeader(qvxByteCursor& cursor);
// One entry of 32 + 20 x DimensionCount bytes.
qvxCziDirectoryEntry qvxReadCziDirectoryEntry(qvxByteCursor& cursor);
qvxCziAttachmentEntry qvxReadCziAttachmentEntry(qvxByteCursor& cursor);
// Where the entries of an attachment directory begin within its segment data.
size_t qvxCziAttachmentEntriesOffset(std::span<const uint8_t> segment_data);
