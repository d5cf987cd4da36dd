/*
 * Validates a JPEG XR container and extracts the values that decoding relies on. The two public
 * readers wrap a file accessor or a span of memory as a function that fetches bytes by position,
 * and hand it to ReadHeader, so both sources pass the same checks. ReadHeader goes from the fixed
 * start to the directory, its entries and the first bytes of the image stream. It must prove that
 * each range lies within `size` before fetching it, because the fetching functions do not compare
 * ranges with that size.
 */
#include "formats/plain/jpeg_xr_header.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/byte_cursor.h"
#include "foundation/format.h"
#include "image/image_exception.h"

namespace {

// T.832 A.3: "II", 0xBC and the version; A.4 and A.5: the tags read here.
constexpr uint8_t kVersion = 1;
constexpr uint16_t kPixelFormatTag = 0xBC01;
constexpr uint16_t kWidthTag = 0xBC80;
constexpr uint16_t kHeightTag = 0xBC81;
constexpr uint16_t kImageOffsetTag = 0xBCC0;
constexpr uint16_t kImageBytesTag = 0xBCC1;
constexpr uint16_t kTypeByte = 1;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
// Tag and type of 2 bytes each, then item count and value of 4 bytes each.
constexpr size_t kEntryBytes = 12;
// Caps the directory read at 1024 * 12 = 12288 bytes, whatever count the file states.
constexpr uint32_t kMaxEntries = 1024;
// T.832 8.3: every image stream opens with this signature.
constexpr std::array<uint8_t, 8> kImageSignature{'W', 'M', 'P', 'H', 'O', 'T', 'O', 0};

// Bytes of the container by position, whatever holds them.
using ReadRange = std::function<std::vector<uint8_t>(uint64_t offset, size_t count)>;

// Does not return, so the code after each check may rely on its condition.
[[noreturn]] void Damaged(const std::string& name, const char* what) {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile,
                          qvxFormat("JPEG XR file '%s': %s", name.c_str(), what));
}

// A short fills only the first two of the four value bytes, which are the low half in
// little-endian order: 0xABCD0200 read as a short is 0x0200, or 512.
uint32_t EntryValue(uint16_t type, uint32_t value) {
  return type == kTypeShort ? (value & 0xFFFF) : value;
}

qvxJpegXrHeader ReadHeader(const ReadRange& read, uint64_t size, const std::string& name) {
  // Also catches empty input and a negative size, which arrives here as 0.
  if (size < 8) Damaged(name, "too short");
  const std::vector<uint8_t> start = read(0, 8);
  qvxByteCursor header(start);
  if (header.ReadU8() != 'I' || header.ReadU8() != 'I' || header.ReadU8() != 0xBC ||
      header.ReadU8() > kVersion) {
    Damaged(name, "no JPEG XR signature");
  }
  // Held in 64 bits so that the sums below cannot wrap: 0xFFFFFFFF + 2 stays above `size` instead
  // of becoming 1. A value under 8 would place the directory inside the start just read.
  const uint64_t directory = header.ReadU32();
  if (directory < 8 || directory + 2 > size) Damaged(name, "directory outside the file");
  const std::vector<uint8_t> count_bytes = read(directory, 2);
  qvxByteCursor count_cursor(count_bytes);
  const uint32_t count = count_cursor.ReadU16();
  // For example, 5 entries in a directory at 8 need 8 + 2 + 60 = 70 bytes.
  if (count == 0 || count > kMaxEntries || directory + 2 + uint64_t{count} * kEntryBytes > size) {
    Damaged(name, "damaged directory");
  }
  const std::vector<uint8_t> entries = read(directory + 2, count * kEntryBytes);
  qvxByteCursor cursor(entries);
  qvxJpegXrHeader result;
  bool has_format = false, has_width = false, has_height = false, has_offset = false,
       has_bytes = false;
  // Entries may come in any order, and unknown tags are skipped. If a tag for a number is
  // repeated, the last entry sets both the value and its flag, so a malformed repeat undoes a good
  // one.
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t tag = cursor.ReadU16();
    const uint16_t type = cursor.ReadU16();
    const uint32_t items = cursor.ReadU32();
    const uint32_t value = cursor.ReadU32();
    // A width, height, offset or byte count of another type, or with several items, leaves its
    // flag false and ends as a missing tag after the loop.
    const bool number = (type == kTypeShort || type == kTypeLong) && items == 1;
    switch (tag) {
      case kPixelFormatTag: {
        // Sixteen bytes do not fit in the value field, so `value` is their position in the
        // container.
        if (type != kTypeByte || items != 16 || uint64_t{value} + 16 > size) {
          Damaged(name, "damaged pixel format");
        }
        const std::vector<uint8_t> guid = read(value, 16);
        std::copy(guid.begin(), guid.end(), result.pixel_format.begin());
        has_format = true;
        break;
      }
      case kWidthTag:
        result.width = EntryValue(type, value);
        has_width = number;
        break;
      case kHeightTag:
        result.height = EntryValue(type, value);
        has_height = number;
        break;
      case kImageOffsetTag:
        result.image_offset = EntryValue(type, value);
        has_offset = number;
        break;
      case kImageBytesTag:
        result.image_bytes = EntryValue(type, value);
        has_bytes = number;
        break;
      default:
        break;
    }
  }
  if (!has_format || !has_width || !has_height || !has_offset || !has_bytes) {
    Damaged(name, "a required tag is missing");
  }
  if (result.width == 0 || result.height == 0 || result.width > 0x7FFFFFFF ||
      result.height > 0x7FFFFFFF) {
    Damaged(name, "no size");
  }
  // The order matters: `size - image_offset` is reached only once the offset is known not to
  // exceed `size`, so it cannot wrap. With 1000 bytes and an offset of 900, a length of 100 passes
  // and 101 fails.
  if (result.image_bytes < kImageSignature.size() || result.image_offset > size ||
      result.image_bytes > size - result.image_offset) {
    Damaged(name, "image data outside the file");
  }
  // Within the data, as image_bytes was just found to be at least the signature's length.
  const std::vector<uint8_t> signature = read(result.image_offset, kImageSignature.size());
  if (!std::equal(kImageSignature.begin(), kImageSignature.end(), signature.begin())) {
    Damaged(name, "no image stream");
  }
  return result;
}

}  // namespace

qvxJpegXrHeader qvxReadJpegXrHeader(qvxFileAccessor& accessor, int64_t size,
                                    const std::string& name) {
  const ReadRange read = [&accessor](uint64_t offset, size_t count) {
    std::vector<uint8_t> bytes(count);
    accessor.Seek(offset);
    accessor.ReadExact(bytes, "JPEG XR Header");
    return bytes;
  };
  // A plain cast would turn a negative size into a huge one that passes the range checks.
  return ReadHeader(read, size < 0 ? 0 : static_cast<uint64_t>(size), name);
}

qvxJpegXrHeader qvxReadJpegXrHeader(std::span<const uint8_t> bytes, const std::string& name) {
  const ReadRange read = [bytes](uint64_t offset, size_t count) {
    // The callers bound every range by the size first.
    const auto part = bytes.subspan(static_cast<size_t>(offset), count);
    return std::vector<uint8_t>(part.begin(), part.end());
  };
  return ReadHeader(read, bytes.size(), name);
}
