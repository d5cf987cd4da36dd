#include "formats/scanner/ngr_image.h"

#include <algorithm>
#include <array>
#include <limits>

#include "formats/plain/raw_file_image.h"
#include "foundation/byte_cursor.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/io/file_region.h"
#include "image/file_types.h"
#include "image/image_exception.h"

namespace {

constexpr size_t kHeaderSize = 64;
constexpr uint16_t kThreeChannels = 4;
// Columns are objects of their own; a header asking for more than this is not a slide.
constexpr uint64_t kMaxColumns = 1 << 20;

struct NgrHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t column_width = 0;
  uint32_t first_column = 0;
  uint16_t channel_code = 0;
  uint16_t bit_count = 0;
};

NgrHeader ParseHeader(std::span<const uint8_t> bytes) {
  qvxByteCursor cursor(bytes, qvxByteOrder::kLittle);
  NgrHeader header;
  cursor.Seek(4);
  header.width = cursor.ReadU32();
  header.height = cursor.ReadU32();
  header.column_width = cursor.ReadU32();
  cursor.Seek(24);
  header.first_column = cursor.ReadU32();
  cursor.Seek(36);
  header.channel_code = cursor.ReadU16();
  header.bit_count = cursor.ReadU16();
  return header;
}

// The bit count is a whole pixel's with three channels, one channel's otherwise.
qvxPixelFormat FormatOf(const NgrHeader& header) {
  if (header.channel_code == kThreeChannels) {
    return {static_cast<uint32_t>(header.bit_count / 3), 3, qvxPacking::kWholeBytes, 1,
            qvxChannelOrder::kRgb};
  }
  return {header.bit_count, 1, qvxPacking::kWholeBytes, 1, qvxChannelOrder::kGrey};
}

// Sizes must fit the columns' signed 32 bits and channels 1 to 16 bits; anything else is no
// slide this format stores.
bool IsPlausible(const NgrHeader& header, const qvxPixelFormat& format) {
  constexpr uint32_t kMaxSide = std::numeric_limits<int32_t>::max();
  if (header.width == 0 || header.height == 0 || header.column_width == 0) return false;
  if (header.width > kMaxSide || header.height > kMaxSide || header.column_width > kMaxSide) {
    return false;
  }
  if (format.bits_per_channel < 1 || format.bits_per_channel > 16) return false;
  const uint32_t columns = header.width / header.column_width;
  return columns >= 1 && columns <= kMaxColumns;
}

}  // namespace

qvxNgrImage::qvxNgrImage(std::unique_ptr<qvxFile> file) { LoadNgrFile(std::move(file)); }

qvxNgrImage::~qvxNgrImage() { qvxNgrImage::Close(); }

void qvxNgrImage::LoadNgrFile(std::unique_ptr<qvxFile> file) {
  std::array<uint8_t, kHeaderSize> bytes{};
  int64_t file_size = 0;
  {
    qvxFileAccessor reader = file->OpenRead();
    file_size = reader.GetSize();
    // A host may refuse bytes past the file's end, so a short header is never asked for.
    if (file_size < static_cast<int64_t>(kHeaderSize)) {
      throw qvxException(
          qvxErrorCode::kFileRead,
          qvxFormat("Reading %s failed: %lld of %zu bytes", file->GetName().c_str(),
                    static_cast<long long>(std::max<int64_t>(file_size, 0)), kHeaderSize),
          true);
    }
    reader.ReadExact(bytes, "");
  }
  const NgrHeader header = ParseHeader(bytes);
  const qvxPixelFormat format = FormatOf(header);
  if (!IsPlausible(header, format)) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, file->GetName());
  }
  const auto bytes_per_pixel = static_cast<uint64_t>(format.GetBytesPerPixel());
  const uint64_t column_size = uint64_t{header.height} * header.column_width * bytes_per_pixel;
  const uint64_t columns = header.width / header.column_width;
  // Every column's offset must be a file position: height and width below 2^31 and at most six
  // bytes per pixel keep the product below 2^65 only, so the sum is checked.
  if (column_size >
      static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / columns - header.first_column) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, file->GetName());
  }
  qvxTileGrid grid(1);
  for (uint64_t i = 0; i < columns; ++i) {
    const uint64_t offset = header.first_column + i * column_size;
    auto region = std::make_unique<qvxFileRegion>(file.get(), static_cast<int64_t>(offset),
                                                  static_cast<int64_t>(column_size));
    auto column = std::make_unique<qvxRawFileImage>(
        std::move(region),
        qvxSize{static_cast<int32_t>(header.column_width), static_cast<int32_t>(header.height)},
        format);
    // A file cut short keeps its intact columns and rows; the missing ones fail when asked for.
    const auto size = static_cast<uint64_t>(file_size);
    if (offset + column_size > size) {
      column->LimitData(static_cast<int64_t>(offset < size ? size - offset : 0));
    }
    grid[0].push_back(std::move(column));
  }
  // Setting the tiles closes the image, and with it any file it held: the file comes after.
  SetTiles(std::move(grid), {0, 0});
  SetFile(std::move(file));
}

void qvxNgrImage::Close() {
  qvxTiledImage::Close();
  qvxFileImage::Close();
  initialised_ = false;
  wavelength_ = 0;
  colour_manager_ = nullptr;
}

std::unique_ptr<qvxImage> qvxOpenNgrFile(std::unique_ptr<qvxFile> file) {
  return std::make_unique<qvxNgrImage>(std::move(file));
}
