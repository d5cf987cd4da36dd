/*
 * Parses the structure of classic TIFF and BigTIFF files through one accessor, with ranges checked
 * against the file size taken when the reader is constructed. Construction reads the header, which
 * settles byte order, field width and the first directory offset that later calls depend on.
 * ReadNextIFD then loads one directory at a time into ifd_, replacing the one before, and the tag
 * functions answer from that current directory. They take short values from the entry itself and
 * fetch longer ones from the file, so they need a directory to have been read first.
 */
#include "formats/tiff/tiff_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "formats/tiff/tiff_tags.h"
#include "foundation/byte_cursor.h"
#include "foundation/format.h"
#include "image/image.h"
#include "image/image_exception.h"

namespace {

constexpr uint16_t kLittleEndianMark = 0x4949;  // "II"
constexpr uint16_t kClassicVersion = 42;
constexpr uint16_t kBigTiffVersion = 43;
// Covers both layouts: a classic header with its 4-byte high word at byte 8, or the BigTIFF fields
// up to the first half of its 8-byte offset. A file shorter than 12 bytes therefore fails in
// ReadAt.
constexpr size_t kHeaderSize = 12;

// Being [[noreturn]], it lets the failing cases of GetTagValue end without a return or a break.
[[noreturn]] void FailTiff(const char* info) {
  throw qvxImageException(qvxImageErrorCode::kTiff, info);
}

}  // namespace

qvxTiffReader::qvxTiffReader(qvxFile& file) : file_(file), accessor_(file.OpenRead()) {
  // The size must be set before ReadHeader, since ReadAt checks ranges against it and would reject
  // the header while it is still 0.
  file_size_ = accessor_.GetSize();
  ReadHeader();
}

qvxTiffReader::~qvxTiffReader() = default;

bool qvxTiffReader::FitsInFile(uint64_t offset, uint64_t size) const {
  const auto file_size = static_cast<uint64_t>(std::max<int64_t>(file_size_, 0));
  // Compares by subtraction because offset + size could wrap around 64 bits. In a file of 100
  // bytes, offset 90 with size 20 fails, as 20 > 10; offset 100 with size 0 fits.
  return offset <= file_size && size <= file_size - offset;
}

std::vector<uint8_t> qvxTiffReader::ReadAt(uint64_t offset, uint64_t size, const char* context) {
  if (!FitsInFile(offset, size)) {
    throw qvxException(qvxErrorCode::kFileRead,
                       qvxFormat("Reading %s#%s failed: the data lies beyond the end of the file",
                                 file_.GetName().c_str(), context));
  }
  // Allocated only after the range check, so a damaged count cannot ask for more memory than the
  // file has bytes.
  std::vector<uint8_t> bytes(size);
  accessor_.Seek(static_cast<int64_t>(offset));
  accessor_.ReadExact(bytes, context);
  return bytes;
}

void qvxTiffReader::ReadHeader() {
  const auto header = ReadAt(0, kHeaderSize, "TIFF Header");
  // Both bytes of the mark are equal, so it can be tested before the byte order is known.
  little_endian_ = (header[0] | header[1] << 8) == kLittleEndianMark;
  qvxByteCursor cursor(header, little_endian_ ? qvxByteOrder::kLittle : qvxByteOrder::kBig);
  cursor.Skip(2);
  const uint16_t version = cursor.ReadU16();
  if (version == kClassicVersion) {
    // In a large classic file the first offset is split: low word at byte 4, high word at byte 8.
    // In a smaller one, bytes 8 to 11 are not part of the header and are left unused.
    large_classic_ = file_size_ > kLargeClassicSize;
    ifd_offset_ = cursor.ReadU32();
    if (large_classic_) ifd_offset_ |= uint64_t{cursor.ReadU32()} << 32;
    return;
  }
  const uint16_t offset_size = cursor.ReadU16();
  const uint16_t reserved = cursor.ReadU16();
  if (version != kBigTiffVersion || offset_size != 8 || reserved != 0) {
    throw qvxImageException(qvxErrorCode::kFile, file_.GetName());
  }
  big_tiff_ = true;
  // Reads from byte 8 again because the 12 bytes already held end in the middle of this offset.
  const auto offset = ReadAt(8, 8, "BigTIFF Offset");
  ifd_offset_ = qvxByteCursor(offset, cursor.GetByteOrder()).ReadU64();
}

qvxTiffTagEntry qvxTiffReader::ParseEntry(qvxByteCursor& cursor) const {
  qvxTiffTagEntry entry;
  entry.tag = cursor.ReadU16();
  entry.type = cursor.ReadU16();
  const uint64_t count = big_tiff_ ? cursor.ReadU64() : cursor.ReadU32();
  if (count > std::numeric_limits<uint32_t>::max()) {
    throw qvxException(qvxImageErrorCode::kInvalidFile, "too many values for tag", true);
  }
  entry.count = static_cast<uint32_t>(count);
  const auto field = cursor.ReadBytes(FieldSize());
  std::copy(field.begin(), field.end(), entry.field.begin());

  // A value that fits lies at the start of the field (TIFF 6.0 section 2): a single BYTE or
  // SHORT is the field's first byte or word, not the whole field read as a LONG.
  qvxByteCursor value(field, cursor.GetByteOrder());
  const uint32_t size = qvxTiffTypeSize(entry.type);
  // In a big-endian file a SHORT of 3 is stored as 00 03 00 00; read as a LONG it would give
  // 196608. Several values packed in the field take the branches below, and ReadTagArray decodes
  // those from the raw field bytes instead.
  if (entry.count == 1 && (size == 1 || size == 2)) {
    entry.value = size == 1 ? value.ReadU8() : value.ReadU16();
  } else if (!big_tiff_ || (entry.count == 1 && size == 4)) {
    entry.value = value.ReadU32();
  } else {
    const uint64_t v = value.ReadU64();
    entry.value = static_cast<uint32_t>(v);
    entry.high = static_cast<uint32_t>(v >> 32);
  }
  return entry;
}

uint64_t qvxTiffReader::ReadIFD() {
  if (ifd_offset_ == 0) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, "the file holds no image directory");
  }
  // The offset is recorded before the directory is read, so a second attempt after a failed read
  // also reports a loop. ReadIFD does not move ifd_offset_ itself; ReadNextIFD does.
  if (!visited_.insert(ifd_offset_).second) {
    throw qvxImageException(
        qvxImageErrorCode::kInvalidFile,
        qvxFormat("the image directories of '%s' form a loop", file_.GetName().c_str()));
  }
  const auto order = little_endian_ ? qvxByteOrder::kLittle : qvxByteOrder::kBig;
  const bool extension = !big_tiff_ && file_size_ > kLargeClassicSize;
  const uint64_t count_size = big_tiff_ ? 8 : 2;
  const uint64_t entry_size = big_tiff_ ? 20 : 12;

  const auto count_bytes = ReadAt(ifd_offset_, count_size, "No Tags");
  const uint64_t count = big_tiff_ ? qvxByteCursor(count_bytes, order).ReadU64()
                                   : qvxByteCursor(count_bytes, order).ReadU16();
  // The count of a BigTIFF directory is wider than the 16 bits an IFD is held in; the rest of
  // such a directory could only be misread.
  if (count > qvxTiffIfd::kMaxEntries) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, "too many entries in TIFF directory");
  }
  uint64_t position = ifd_offset_ + count_size;
  // With the count held to 16 bits, this product is at most 65535 * 20 = 1,310,700, and the casts
  // to uint16_t below lose nothing.
  const auto block = ReadAt(position, count * entry_size, "Tag Block");
  position += count * entry_size;
  // BigTIFF's next offset is read as two words, so a file that ends between them names the
  // second.
  auto next_bytes = ReadAt(position, 4, "IFD Offset");
  position += 4;
  if (big_tiff_) {
    const auto second = ReadAt(position, 4, "Tag Block High");
    next_bytes.insert(next_bytes.end(), second.begin(), second.end());
    position += 4;
  }

  ifd_.Init(static_cast<uint16_t>(count));
  qvxByteCursor entries(block, order);
  // The value field closes each entry.
  const uint64_t field_at = ifd_offset_ + count_size + entry_size - FieldSize();
  for (uint64_t i = 0; i < count; ++i) {
    qvxTiffTagEntry entry = ParseEntry(entries);
    // For a classic directory at offset 8, field_at is 8 + 2 + 12 - 4 = 18, so the second entry's
    // field lies at 30. ValuesPosition returns this for values held in the entry.
    entry.field_position = field_at + i * entry_size;
    ifd_.Append(entry);
  }
  uint64_t next = big_tiff_ ? qvxByteCursor(next_bytes, order).ReadU64()
                            : qvxByteCursor(next_bytes, order).ReadU32();
  // The extension follows the low word of the next offset: first that offset's high word, then one
  // word per entry in directory order. With two entries at offset 8, the next offset is at 34, its
  // high word at 38 and the entries' words at 42 and 46.
  if (extension) {
    const auto next_high = ReadAt(position, 4, "Tag Block High");
    next |= uint64_t{qvxByteCursor(next_high, order).ReadU32()} << 32;
    const auto highs = ReadAt(position + 4, count * 4, "Tag Values High");
    qvxByteCursor high_words(highs, order);
    qvxTiffIfd extended;
    extended.Init(static_cast<uint16_t>(count));
    for (auto entry : ifd_.Entries()) {
      // Each entry is a copy, so the completed ones are gathered in a new directory that then
      // replaces ifd_.
      entry.high = high_words.ReadU32();
      extended.Append(entry);
    }
    ifd_ = std::move(extended);
  }
  return next;
}

bool qvxTiffReader::ReadNextIFD() {
  if (ifd_offset_ == 0) return false;
  // Assigned only when ReadIFD returns; if it throws, the offset still names the failed directory.
  ifd_offset_ = ReadIFD();
  return true;
}

qvxVariant qvxTiffReader::ReadText(const qvxTiffTagEntry& entry) {
  std::string text;
  if (entry.count <= FieldSize()) {
    text.assign(entry.field.begin(), entry.field.begin() + entry.count);
  } else {
    const uint64_t offset = entry.FullValue();
    // Text whose offset lies outside the file comes back as the integer 0, not as a string.
    if (!FitsInFile(offset, 0)) return qvxVariant(int64_t{0});
    // Leaves out the closing NUL that the count includes. The count exceeds the field size here,
    // so the subtraction cannot wrap, and the cap keeps the cast to int32_t in range.
    const uint64_t limit = std::min<uint64_t>(entry.count - 1, std::numeric_limits<int32_t>::max());
    accessor_.Seek(static_cast<int64_t>(offset));
    // The text may open with a byte-order mark, which the text reader looks for in 3 bytes.
    if (FitsInFile(offset, 3)) {
      text = qvxFileToString(accessor_, static_cast<int32_t>(limit));
    } else {
      // At most 2 bytes remain here: in a file of 100 bytes, text at 98 reads 2 bytes whatever its
      // count says.
      const auto bytes = ReadAt(offset, std::min<uint64_t>(limit, file_size_ - offset), "");
      text.assign(bytes.begin(), bytes.end());
    }
  }
  // A tag that holds several NUL-separated strings yields just the first.
  if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
  return qvxVariant(std::move(text));
}

qvxVariant qvxTiffReader::ReadEightByteValue(const qvxTiffTagEntry& entry) {
  const auto order = little_endian_ ? qvxByteOrder::kLittle : qvxByteOrder::kBig;
  std::vector<uint8_t> bytes(entry.field.begin(), entry.field.end());
  // Eight bytes fit a BigTIFF field but never a classic one, where the field is always an offset.
  if (!big_tiff_) {
    const uint64_t offset = entry.FullValue();
    // An offset beyond the end of the file reads as 0; a value that starts in the file but is
    // cut short by its end is a failed read.
    if (!FitsInFile(offset, 0)) return qvxVariant(int64_t{0});
    const char* name = entry.type == static_cast<uint16_t>(qvxTiffType::kRational)    ? "Rational"
                       : entry.type == static_cast<uint16_t>(qvxTiffType::kSRational) ? "SRational"
                                                                                      : "Double";
    bytes = ReadAt(offset, 8, qvxFormat("%s Tag:0x%x", name, entry.tag).c_str());
  }
  qvxByteCursor cursor(bytes, order);
  switch (static_cast<qvxTiffType>(entry.type)) {
    case qvxTiffType::kRational: {
      // Read in a statement of its own because C++ does not fix the order in which the operands of
      // a division are evaluated. The division is in floating point, so a zero denominator gives
      // infinity or NaN instead of an exception.
      const uint32_t numerator = cursor.ReadU32();
      return qvxVariant(static_cast<double>(numerator) / cursor.ReadU32());
    }
    case qvxTiffType::kSRational: {
      const int32_t numerator = cursor.ReadI32();
      return qvxVariant(static_cast<double>(numerator) / cursor.ReadI32());
    }
    default:
      return qvxVariant(cursor.ReadF64());
  }
}

qvxVariant qvxTiffReader::GetTagValue(uint16_t tag) {
  const qvxTiffTagEntry* entry = ifd_.FindTag(tag);
  if (!entry) return {};
  // The count of an ASCII tag is its length in bytes, hence the exemption. For other types a count
  // of 0 is refused as well.
  if (entry->count != 1 && entry->type != static_cast<uint16_t>(qvxTiffType::kAscii)) {
    FailTiff("attempt to read multi-value tag as single");
  }
  const uint64_t v = entry->FullValue();
  switch (static_cast<qvxTiffType>(entry->type)) {
    case qvxTiffType::kByte:
      return qvxVariant(static_cast<uint8_t>(v));
    case qvxTiffType::kAscii:
      return ReadText(*entry);
    case qvxTiffType::kShort:
      return qvxVariant(static_cast<uint16_t>(v));
    case qvxTiffType::kLong:
    case qvxTiffType::kLong8:
      // Returned at 64 bits so that an offset keeps the high word that ReadIFD attached in a large
      // classic file.
      return qvxVariant(v);
    case qvxTiffType::kSByte:
      // The narrowing cast restores the sign: a stored 0xFF becomes -1.
      return qvxVariant(static_cast<int8_t>(v));
    case qvxTiffType::kSShort:
      return qvxVariant(static_cast<int16_t>(v));
    case qvxTiffType::kSLong:
      return qvxVariant(static_cast<int32_t>(entry->value));
    case qvxTiffType::kSLong8:
      return qvxVariant(static_cast<int64_t>(v));
    case qvxTiffType::kFloat:
      // The field holds the bit pattern of the float, so 0x3F800000 gives 1.0.
      return qvxVariant(std::bit_cast<float>(entry->value));
    case qvxTiffType::kRational:
    case qvxTiffType::kSRational:
    case qvxTiffType::kDouble:
      return ReadEightByteValue(*entry);
    case qvxTiffType::kUndefined:
      FailTiff("undefined datatype");
    default:
      FailTiff("unrecognised datatype");
  }
}

bool qvxTiffReader::ValuesInEntry(const qvxTiffTagEntry& entry) const {
  // A type the reader does not know counts as 32 bits, as in ReadTagArray.
  uint32_t width = qvxTiffTypeSize(entry.type);
  if (width == 0) width = 4;
  // Multiplied in 64 bits: a count of 0x40000000 LONGs would wrap to 0 in 32 bits and seem to fit.
  // Two SHORTs fit a classic field; three need BigTIFF's.
  return uint64_t{entry.count} * width <= FieldSize();
}

uint64_t qvxTiffReader::ValuesPosition(const qvxTiffTagEntry& entry) const {
  return ValuesInEntry(entry) ? entry.field_position : entry.FullValue();
}

std::unique_ptr<qvxFileRegion> qvxTiffReader::ValuesRegion(const qvxTiffTagEntry& entry,
                                                           uint64_t length) const {
  // The region keeps a pointer to the file, which must outlive it.
  return std::make_unique<qvxFileRegion>(&file_, static_cast<int64_t>(ValuesPosition(entry)),
                                         static_cast<int64_t>(length));
}

std::vector<uint64_t> qvxTiffReader::ReadTagArray(uint16_t tag, bool required,
                                                  uint32_t expected_count) {
  const qvxTiffTagEntry* entry = ifd_.FindTag(tag, required);
  if (!entry) return {};
  if (expected_count != 0 && expected_count != entry->count) {
    FailTiff("incorrect number of elements in TIFF tag");
  }
  // Elements are widened by their type; a type the reader does not know counts as 32 bits.
  uint32_t width = qvxTiffTypeSize(entry->type);
  if (width == 0) width = 4;
  const uint64_t size = uint64_t{entry->count} * width;
  std::vector<uint8_t> bytes;
  if (size <= FieldSize()) {
    // Uses the raw field bytes, still in file order, since entry->value has already been decoded
    // as one number.
    bytes.assign(entry->field.begin(), entry->field.begin() + size);
  } else {
    bytes = ReadAt(entry->FullValue(), size, qvxFormat("Tag:0x%x", tag).c_str());
  }
  // SLONG8 needs no place here: it already fills 64 bits, so there is no sign to extend.
  const bool is_signed = entry->type == static_cast<uint16_t>(qvxTiffType::kSByte) ||
                         entry->type == static_cast<uint16_t>(qvxTiffType::kSShort) ||
                         entry->type == static_cast<uint16_t>(qvxTiffType::kSLong);
  qvxByteCursor cursor(bytes, little_endian_ ? qvxByteOrder::kLittle : qvxByteOrder::kBig);
  // Sized after the bytes are in hand, so a count larger than the file can back has already failed
  // in ReadAt.
  std::vector<uint64_t> values(entry->count);
  for (auto& value : values) {
    switch (width) {
      case 1:
        value = is_signed ? static_cast<uint64_t>(int64_t{cursor.ReadI8()}) : cursor.ReadU8();
        break;
      case 2:
        // An SSHORT of 0xFFFE widens to 0xFFFFFFFFFFFFFFFE, which a caller gets back as -2 by
        // casting to int64_t.
        value = is_signed ? static_cast<uint64_t>(int64_t{cursor.ReadI16()}) : cursor.ReadU16();
        break;
      case 4:
        value = is_signed ? static_cast<uint64_t>(int64_t{cursor.ReadI32()}) : cursor.ReadU32();
        break;
      default:
        value = cursor.ReadU64();
    }
  }
  return values;
}
