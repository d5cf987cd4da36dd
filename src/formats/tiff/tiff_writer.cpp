/*
 * Writes an image as header, side values, pixel rows and directory, then goes back to fill in the
 * directory's offset. SaveTiff hands its file to qvxWriteRgbTiff, which obtains 24-bit RGB pixels
 * and checks the final size before it opens the file for writing. The growing size of the
 * collected head supplies the offsets stored in the entries, so a value must be appended right
 * after its entry is added. The sizes computed up front have to agree with what is appended later.
 */
#include "formats/tiff/tiff_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "formats/tiff/tiff_ifd.h"
#include "formats/tiff/tiff_tags.h"
#include "foundation/io/local_file.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"

namespace {

// The classic header needs 8 bytes; the extra zero word written after it moves the side values to
// offset 12.
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kReferenceBlackWhite[] = {0, 255, 0, 255, 0, 255};
// ResolutionUnit 3 means centimetres, where 2 would mean inches.
constexpr uint32_t kCentimetre = 3;
constexpr double kNanometresPerCentimetre = 10000000.0;

constexpr uint16_t Type(qvxTiffType type) { return static_cast<uint16_t>(type); }

// Little-endian words, collected before they are written.
class LittleEndianBytes {
 public:
  void Put16(uint32_t value) { Put(value, 2); }
  void Put32(uint32_t value) { Put(value, 4); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }

 private:
  void Put(uint32_t value, int size) {
    // Shifting makes the order independent of the host: Put32(42) appends 2A 00 00 00. Put16 drops
    // the upper 16 bits of its argument.
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

// Pixels per centimetre over an extent in nanometres, truncated and kept within 32 bits.
uint32_t PixelsPerCentimetre(int32_t pixels, int64_t nanometres) {
  // 1,000 pixels over 2,500,000 nm, which is 0.25 cm, give 4,000.
  const double value = pixels / (static_cast<double>(nanometres) / kNanometresPerCentimetre);
  // The negated test also catches NaN, which fails every comparison. The cap below keeps the
  // conversion to 32 bits defined for huge or infinite values.
  if (!(value > 0)) return 0;
  return static_cast<uint32_t>(std::min(std::trunc(value), 4294967295.0));
}

}  // namespace

void qvxWriteRgbTiff(qvxFile& file, qvxImage& source) {
  constexpr qvxPixelFormat kRgb{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb};
  qvxRawBufferView view = source.GetCompatibleRawBuffer(qvxExactFormat(kRgb), qvxEmptyOptions());
  const qvxRawBufferImage& pixels = view.Get();
  const qvxSize size = pixels.GetPixelSize();
  const qvxRect bounds = source.GetPhysicalBounds();
  // An extent of zero on either axis drops all three resolution entries, as there is nothing to
  // divide by.
  const bool resolution = bounds.right != bounds.left && bounds.bottom != bounds.top;

  // Widening comes before the multiplication: 100,000 by 100,000 pixels are 30,000,000,000 bytes,
  // which would wrap in 32 bits.
  const uint64_t row_bytes = uint64_t{static_cast<uint32_t>(size.width)} * 3;
  const uint64_t pixel_bytes = row_bytes * static_cast<uint32_t>(size.height);
  // Must equal the number of AddEntry calls below: ten in any case and three more for the
  // resolution.
  const uint32_t entries = resolution ? 13 : 10;
  // 12 + 24 = 36, or 52 with the two rationals of 8 bytes each.
  const uint64_t pixel_offset = kHeaderSize + sizeof(kReferenceBlackWhite) + (resolution ? 16 : 0);
  // The directory takes a 2-byte count, 12 bytes an entry and a 4-byte link, so 162 bytes for 13
  // entries. Classic TIFF offsets have 32 bits, so the whole file must fit in them.
  if (pixel_offset + pixel_bytes + 2 + 12 * entries + 4 > UINT32_MAX) {
    throw qvxImageException(qvxErrorCode::kFileTooLarge, file.GetName());
  }

  qvxFileAccessor accessor = file.OpenWrite();
  LittleEndianBytes head;
  head.Put16(0x4949);  // "II"
  head.Put16(42);
  head.Put32(0);  // the directory's offset, written last
  head.Put32(0);

  qvxTiffIfd ifd;
  ifd.Init(20);
  ifd.AddEntry(qvxTiffTag::kSamplesPerPixel, Type(qvxTiffType::kShort), 1, 3);
  ifd.AddEntry(qvxTiffTag::kBitsPerSample, Type(qvxTiffType::kShort), 1, 8);
  ifd.AddEntry(qvxTiffTag::kCompression, Type(qvxTiffType::kShort), 1, qvxTiffCompression::kNone);
  ifd.AddEntry(qvxTiffTag::kPhotometric, Type(qvxTiffType::kShort), 1, qvxTiffPhotometric::kRgb);
  ifd.AddEntry(qvxTiffTag::kReferenceBlackWhite, Type(qvxTiffType::kLong), 6, head.Size());
  for (const uint32_t value : kReferenceBlackWhite) head.Put32(value);
  const auto width = static_cast<uint32_t>(size.width);
  const auto height = static_cast<uint32_t>(size.height);
  ifd.AddEntry(qvxTiffTag::kImageWidth, Type(qvxTiffType::kLong), 1, width);
  ifd.AddEntry(qvxTiffTag::kImageLength, Type(qvxTiffType::kLong), 1, height);
  // One strip holds all rows, which is why the strip offset and byte count have a single value
  // each.
  ifd.AddEntry(qvxTiffTag::kRowsPerStrip, Type(qvxTiffType::kLong), 1, height);
  if (resolution) {
    // A rational does not fit in the entry's four value bytes, so the entry holds the offset at
    // which the next two words land: 36 here and 44 for the vertical one.
    ifd.AddEntry(qvxTiffTag::kXResolution, Type(qvxTiffType::kRational), 1, head.Size());
    head.Put32(PixelsPerCentimetre(size.width, bounds.Width()));
    head.Put32(1);
    ifd.AddEntry(qvxTiffTag::kYResolution, Type(qvxTiffType::kRational), 1, head.Size());
    head.Put32(PixelsPerCentimetre(size.height, bounds.Height()));
    head.Put32(1);
    ifd.AddEntry(qvxTiffTag::kResolutionUnit, Type(qvxTiffType::kShort), 1, kCentimetre);
  }
  // The head is complete here and its size equals pixel_offset. Anything appended after this line
  // would shift the pixels away from the recorded offset.
  ifd.AddEntry(qvxTiffTag::kStripOffsets, Type(qvxTiffType::kLong), 1, head.Size());
  ifd.AddEntry(qvxTiffTag::kStripByteCounts, Type(qvxTiffType::kLong), 1,
               static_cast<uint32_t>(pixel_bytes));

  accessor.Seek(int64_t{0});
  accessor.Write(head.Bytes().data(), head.Size());
  // Going row by row keeps any padding between rows in memory out of the strip, whose length must
  // be exactly pixel_bytes.
  for (int32_t y = 0; y < size.height; ++y) {
    accessor.Write(pixels.GetPixelAddress({0, y}), static_cast<uint32_t>(row_bytes), "BitmapData");
  }

  const auto ifd_offset = static_cast<uint32_t>(pixel_offset + pixel_bytes);
  // TIFF wants entries in ascending tag order, and they were added out of it, 277 before 256.
  ifd.SortByTag();
  LittleEndianBytes directory;
  directory.Put16(ifd.GetCount());
  for (const qvxTiffTagEntry& entry : ifd.Entries()) {
    directory.Put16(entry.tag);
    directory.Put16(entry.type);
    directory.Put32(entry.count);
    // A SHORT must sit in the first bytes of the value field; little-endian order does that
    // unshifted, as 3 becomes 03 00 00 00.
    directory.Put32(entry.value);
  }
  directory.Put32(0);  // no further directory
  accessor.Write(directory.Bytes().data(), directory.Size());
  // Has to precede the seek back to 4, while the position is still just past the directory.
  accessor.SetEof();

  LittleEndianBytes offset;
  offset.Put32(ifd_offset);
  accessor.Seek(int64_t{4});
  accessor.Write(offset.Bytes().data(), offset.Size());
  accessor.Close();
}

// The options are not used.
void qvxImage::SaveTiff(const std::string& path, const qvxOptions&) {
  CheckInitialised("SaveTiff");
  qvxLocalFile file(path);
  qvxWriteRgbTiff(file, *this);
}
