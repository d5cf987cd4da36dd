// The reader of TIFF and BigTIFF structure: the header, one image file directory at a time and
// the values of its tags, with the extension of classic files above 4 GiB that stores the high
// 32 bits of every offset after each directory. It lives for one open: a format constructs it
// on the file it opens, walks the directory chain and builds the image of each directory with
// CreateImage; subclasses change how JPEG tiles are made and where offsets' high words are.

#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "formats/tiff/tiff_compressed_tiles.h"
#include "formats/tiff/tiff_ifd.h"
#include "foundation/io/file.h"
#include "foundation/io/file_region.h"
#include "foundation/variant.h"

class qvxByteCursor;
class qvxImage;

// Tags that hold the high 32 bits of each tile offset and each tile byte count; 0 for none.
struct qvxTiffOffsetHighTags {
  uint16_t offsets = 0;
  uint16_t byte_counts = 0;
};

class qvxTiffReader {
 public:
  // Classic files above this size carry the high-word extension.
  static constexpr int64_t kLargeClassicSize = 0xFFFFFFFF;

  // Opens a reading accessor on the file (which must outlive the reader) and reads the header.
  // A version other than 42 or 43, or a BigTIFF header with another offset size, is code 6 with
  // the file's name.
  explicit qvxTiffReader(qvxFile& file);
  virtual ~qvxTiffReader();
  qvxTiffReader(const qvxTiffReader&) = delete;
  qvxTiffReader& operator=(const qvxTiffReader&) = delete;

  // The image of the current IFD, owned by the caller. An unsupported compression throws with
  // the flag set and gives null without it.
  virtual std::unique_ptr<qvxImage> CreateImage(bool throw_on_unsupported);
  virtual std::unique_ptr<qvxImage> CreateJpegTile(std::unique_ptr<qvxFileRegion> region,
                                                   const qvxTiffJpegTileInfo& info,
                                                   qvxImage* prototype);
  virtual qvxTiffOffsetHighTags GetOffsetHighTags() const { return {}; }

  // Reads the IFD at the IFD offset into the current IFD and returns the next IFD's offset, 0 at
  // the end of the chain. An offset of 0, or one whose IFD was read before (a chain that loops),
  // is 1037.
  uint64_t ReadIFD();
  // Walks the chain: reads the IFD at the IFD offset and stores the next offset in its place.
  // False, reading nothing, once the chain has ended.
  bool ReadNextIFD();

  // The single value of a tag of the current IFD, empty when the IFD has no such tag.
  qvxVariant GetTagValue(uint16_t tag);
  // The values of an integer tag, each widened from its type. An absent tag gives none, or 1027
  // when required; a count other than a non-zero `expected_count` is 1033.
  std::vector<uint64_t> ReadTagArray(uint16_t tag, bool required, uint32_t expected_count);

  // Whether the tag's values fit in its entry's value field (TIFF 6.0 section 2: 4 bytes, 8 in
  // BigTIFF), where they then lie instead of an offset.
  bool ValuesInEntry(const qvxTiffTagEntry& entry) const;
  // Where the tag's values begin in the file: the value field itself when they fit in it, else
  // the offset that the field holds.
  uint64_t ValuesPosition(const qvxTiffTagEntry& entry) const;
  // `length` bytes of the file from the tag's values on, wherever they lie.
  std::unique_ptr<qvxFileRegion> ValuesRegion(const qvxTiffTagEntry& entry, uint64_t length) const;

  const qvxTiffIfd& GetIFD() const { return ifd_; }
  const qvxTiffTagEntry* FindTag(uint16_t tag, bool required = false) const {
    return ifd_.FindTag(tag, required);
  }
  qvxFile& GetFile() const { return file_; }
  int64_t GetFileSize() const { return file_size_; }
  uint64_t GetIFDOffset() const { return ifd_offset_; }
  bool IsLargeClassic() const { return large_classic_; }
  bool IsBigTiff() const { return big_tiff_; }
  bool IsLittleEndian() const { return little_endian_; }
  bool IsJpegXr() const { return jpeg_xr_; }

 protected:
  // Bytes [offset, offset + size) of the file; a range that leaves the file is code 4 naming the
  // context, and is never asked of the file.
  std::vector<uint8_t> ReadAt(uint64_t offset, uint64_t size, const char* context);
  bool FitsInFile(uint64_t offset, uint64_t size) const;
  // Bytes of the value field: 4 in classic files, 8 in BigTIFF.
  uint32_t FieldSize() const { return big_tiff_ ? 8 : 4; }
  void SetJpegXr() { jpeg_xr_ = true; }

 private:
  void ReadHeader();
  qvxTiffTagEntry ParseEntry(qvxByteCursor& cursor) const;
  qvxVariant ReadText(const qvxTiffTagEntry& entry);
  qvxVariant ReadEightByteValue(const qvxTiffTagEntry& entry);

  qvxFile& file_;
  qvxFileAccessor accessor_;
  int64_t file_size_ = 0;
  uint64_t ifd_offset_ = 0;
  bool large_classic_ = false;
  bool big_tiff_ = false;
  bool little_endian_ = false;
  bool jpeg_xr_ = false;
  qvxTiffIfd ifd_;
  std::set<uint64_t> visited_;
};
