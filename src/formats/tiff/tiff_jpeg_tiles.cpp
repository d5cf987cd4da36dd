// JPEG strips and tiles of TIFF files (TIFF Technical Note 2), over the JPEG image classes. The
// first tile of a directory is a JPEG file image that owns its bytes and knows the tile size,
// colour and shared tables; every later tile is a light JPEG tile that decodes through it.

#include "formats/tiff/tiff_compressed_tiles.h"
#include "foundation/io/file.h"
#include "image/image_exception.h"
#include "jpeg/images/jpeg_file_image.h"
#include "jpeg/images/jpeg_tile.h"

namespace {

// Streams that name no colour space of their own decode as the photometric interpretation says.
ZdcColor ColourOf(qvxTiffJpegColour colour) {
  return colour == qvxTiffJpegColour::kRgb ? ZdcColor::kRgb : ZdcColor::kYCbCr;
}

// The tables are read at open as the codec reads a stream's header, so that a damaged stream
// fails the open instead of leaving every tile to decode with tables of its own, or none.
void CheckTables(const qvxBuffer& stream) {
  const std::span<const uint8_t> bytes = stream.Bytes();
  // An abbreviated stream of tables opens with SOI and closes with EOI (TIFF Technical Note 2).
  const bool framed = bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
                      bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9;
  JPEG_PROPERTIES record;
  int32_t status = framed ? zdcInit(record) : ToInt(ZdcStatus::kNotJpeg);
  if (status >= 0) {
    record.jpeg_buffer = const_cast<uint8_t*>(bytes.data());
    record.jpeg_buffer_size = static_cast<uint32_t>(bytes.size());
    status = zdcRead(record, ZdcIOType::kReadHeaderMemory);
  }
  zdcFree(record);
  if (status < 0) {
    throw qvxImageException(qvxImageErrorCode::kJpeg,
                            std::string("qvxJpegFileImage::ReadHeader generated a '") +
                                zdcGetErrorText(status) + "' error");
  }
}

}  // namespace

std::shared_ptr<const qvxJpegTables> qvxReadTiffJpegTables(std::unique_ptr<qvxFileRegion> stream,
                                                           qvxSize) {
  // A region of no length would stand for the rest of the file.
  if (stream->GetLength() <= 0) return nullptr;
  auto tables = std::make_shared<qvxJpegTables>();
  qvxFileAccessor reader = stream->OpenRead();
  tables->stream = reader.ReadBuffer("JPEGTables");
  CheckTables(tables->stream);
  return tables;
}

std::unique_ptr<qvxImage> qvxCreateTiffJpegTile(std::unique_ptr<qvxFileRegion> region,
                                                const qvxTiffJpegTileInfo& info,
                                                qvxImage* prototype) {
  if (auto* shared = dynamic_cast<qvxJpegFileImage*>(prototype)) {
    return std::make_unique<qvxJpegTile>(shared, std::move(region));
  }
  qvxJpegInfo jpeg;
  jpeg.width = info.size.width;
  jpeg.height = info.size.height;
  jpeg.tables = info.tables;
  jpeg.colour = ColourOf(info.colour);
  return std::make_unique<qvxJpegFileImage>(std::move(region), jpeg);
}

std::unique_ptr<qvxImage> qvxCreateTiledJpegImage(qvxTileRows rows, qvxSize size,
                                                  const std::shared_ptr<const qvxJpegTables>&) {
  // The tiles hold the tables themselves, through the first tile, which is their template.
  auto image = std::make_unique<qvxTiledJpegImage>(nullptr);
  image->SetTiles(std::move(rows), size);
  return image;
}
