/*
 * Reads and writes uncompressed 24-bit bitmaps on top of a raw-file image. The headers are handled
 * here, while the pixels are reached through a region that points into bitmap_file_, so that file
 * must outlive the region. An existing file is mapped from its headers; a new one gets headers and
 * a mapping at once if its size is known, otherwise when Paste supplies the pixels. SaveBmp takes
 * that second path.
 */
#include "formats/plain/bmp_file_image.h"

#include <array>
#include <span>

#include "foundation/byte_cursor.h"
#include "foundation/format.h"
#include "foundation/io/file_region.h"
#include "foundation/io/local_file.h"
#include "image/file_types.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"

namespace {

constexpr uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

struct BitmapHeader {
  uint32_t pixel_offset = 0;
  int32_t width = 0;
  int32_t height = 0;  // positive: bottom row first
  uint16_t planes = 0;
  uint16_t bits_per_pixel = 0;
  uint32_t compression = 0;
};

[[noreturn]] void FailInvalid(const qvxFile& file) {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile, file.GetName());
}

}  // namespace

qvxBmpFileImage::qvxBmpFileImage(std::unique_ptr<qvxFile> file, bool read_existing, qvxSize size) {
  format_ = kDefaultPixelFormat;
  if (read_existing) {
    ReadHeaders(std::move(file));
    return;
  }
  bitmap_file_ = std::move(file);
  SetPixelSize(size);
  // With an empty size nothing is written or mapped yet; Paste does both later.
  if (size.width != 0 && size.height != 0) {
    MapWrittenPixels();
    qvxFileAccessor accessor = bitmap_file_->OpenWrite();
    WriteHeaders(accessor);
  }
}

qvxBmpFileImage::~qvxBmpFileImage() { Close(); }

void qvxBmpFileImage::Close() {
  // The pixel range reads the bitmap's file, so it goes first.
  qvxRawFileImage::Close();
  bitmap_file_.reset();
}

void qvxBmpFileImage::ReadHeaders(std::unique_ptr<qvxFile> file) {
  std::array<uint8_t, kPixelOffset> bytes{};
  {
    // The file header is tested before the information header is read: a short file that is
    // no bitmap at all is an invalid file, not a failed read.
    qvxFileAccessor accessor = file->OpenRead();
    const int64_t size = accessor.GetSize();
    const auto cut_short = [&file] {
      return qvxException(qvxErrorCode::kFileRead,
                          qvxFormat("Reading %s failed: the bitmap headers are cut short",
                                    file->GetName().c_str()));
    };
    if (size < kFileHeaderSize) throw cut_short();
    accessor.ReadExact(std::span(bytes).first(kFileHeaderSize));
    // The low byte comes first: 0x42 followed by 0x4D makes 0x4D42.
    if ((bytes[0] | bytes[1] << 8) != kBitmapType) FailInvalid(*file);
    if (size < kPixelOffset) throw cut_short();
    accessor.ReadExact(std::span(bytes).subspan(kFileHeaderSize));
  }
  qvxByteCursor cursor(bytes, qvxByteOrder::kLittle);
  cursor.Skip(2);  // the type, tested above
  BitmapHeader header;
  cursor.Skip(8);  // file size, reserved
  header.pixel_offset = cursor.ReadU32();
  cursor.Skip(4);  // information header size, not needed to find the pixels
  header.width = cursor.ReadI32();
  header.height = cursor.ReadI32();
  header.planes = cursor.ReadU16();
  header.bits_per_pixel = cursor.ReadU16();
  header.compression = cursor.ReadU32();
  if (header.planes != 1 || header.bits_per_pixel != 24 || header.compression != 0) {
    FailInvalid(*file);
  }
  // This height has no positive counterpart in 32 bits, and it is negated below.
  if (header.height == INT32_MIN) FailInvalid(*file);

  // The pixel range ends with the file: rows it does not hold fail when they are read.
  const int64_t rows = header.height < 0 ? -int64_t{header.height} : header.height;
  // A negative width counts as 0 here, so the wanted length cannot turn negative.
  const int64_t wanted = kDefaultPixelFormat.GetBytesPerLine(std::max(header.width, 0)) * rows;
  const int64_t file_size = file->OpenRead().GetSize();
  // A pixel offset past the end of the file leaves 0 bytes, not a negative length.
  const int64_t available = std::max<int64_t>(file_size - header.pixel_offset, 0);
  auto pixels =
      std::make_unique<qvxFileRegion>(file.get(), header.pixel_offset, std::min(wanted, available));
  // The sign is turned round because the raw image takes a negative height as bottom row first: a
  // stored 100 becomes -100, and a stored -100 becomes 100.
  Init(std::move(pixels), {header.width, -header.height}, kDefaultPixelFormat);
  // The region holds a plain pointer to the file. Moving the owner does not change the file's
  // address, so the pointer stays valid.
  bitmap_file_ = std::move(file);
}

// Points the raw image at the pixels behind the 54 header bytes. Width, height and format must be
// set before this, as the length is computed from them.
void qvxBmpFileImage::MapWrittenPixels() {
  const int64_t length = format_.GetBytesPerLine(width_) * height_;
  auto pixels = std::make_unique<qvxFileRegion>(bitmap_file_.get(), kPixelOffset, length);
  SetFile(std::move(pixels));
  data_size_ = static_cast<uint64_t>(length);
  SetInitialised();
}

void qvxBmpFileImage::WriteHeaders(qvxFileAccessor& accessor) const {
  const int64_t pixel_bytes = format_.GetBytesPerLine(width_) * height_;
  // The file length field has 32 bits, so headers and pixels together must fit in it. The test
  // comes before the first write.
  if (pixel_bytes > int64_t{UINT32_MAX} - kPixelOffset) {
    throw qvxImageException(qvxErrorCode::kFileTooLarge, bitmap_file_->GetName());
  }
  std::array<uint8_t, kPixelOffset> bytes{};
  size_t at = 0;
  const auto put = [&](uint64_t value, size_t size) {
    // Stores the lowest byte first, so put(54, 4) yields 54, 0, 0, 0.
    for (size_t i = 0; i < size; ++i) bytes[at++] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(kBitmapType, 2);
  put(kPixelOffset + static_cast<uint64_t>(pixel_bytes), 4);
  put(0, 4);
  put(kPixelOffset, 4);
  put(kInfoHeaderSize, 4);
  put(static_cast<uint32_t>(width_), 4);
  put(static_cast<uint32_t>(-height_), 4);  // top row first
  put(1, 2);
  put(24, 2);
  // Compression, image size, resolutions and colour counts stay 0.
  accessor.Seek(int64_t{0});
  accessor.Write(bytes.data(), kFileHeaderSize, "BitmapFileHeader");
  accessor.Write(bytes.data() + kFileHeaderSize, kInfoHeaderSize, "DibHeader");
}

// Replaces the whole bitmap with the source's pixels, taking over its size. The new size has to be
// set before WriteHeaders, which reads it, and the pixels are mapped again only after the accessor
// is closed.
void qvxBmpFileImage::Paste(qvxImage& source, const qvxOptions&) {
  // The view must live until the rows are written, because pixels refers into it.
  qvxRawBufferView view =
      source.GetCompatibleRawBuffer(qvxExactFormat(kDefaultPixelFormat), qvxEmptyOptions());
  qvxRawBufferImage& pixels = view.Get();
  qvxFileAccessor accessor = bitmap_file_->OpenWrite();
  // Calls the base class's Close to drop the old pixel range only; this class's own Close would
  // also release bitmap_file_, which is still being written.
  if (IsInitialised()) qvxRawFileImage::Close();
  format_ = kDefaultPixelFormat;
  SetPixelSize(pixels.GetPixelSize());
  WriteHeaders(accessor);
  const auto stride = static_cast<uint32_t>(pixels.GetBytesPerLine());
  // Rows go out from the top, matching the negative height in the header.
  for (int32_t y = 0; y < height_; ++y) {
    accessor.Write(pixels.GetPixelAddress({0, y}), stride, "bitmap data");
  }
  // Cuts off what an earlier, longer content would leave behind the last row.
  accessor.SetEof();
  accessor.Close();
  MapWrittenPixels();
  CopyPhysicalBounds(source);
}

std::unique_ptr<qvxImage> qvxOpenBmpFile(std::unique_ptr<qvxFile> file) {
  // The size is not used when reading, since the headers supply it.
  return std::make_unique<qvxBmpFileImage>(std::move(file), true, qvxSize{});
}

void qvxImage::SaveBmp(const std::string& path, const qvxOptions& options) {
  CheckInitialised("SaveBmp");
  // The zero size keeps the constructor from writing headers before Paste knows the real
  // dimensions.
  qvxBmpFileImage bitmap(std::make_unique<qvxLocalFile>(path), false, {0, 0});
  bitmap.Paste(*this, options);
}
