/*
 * Writes a picture as a single-directory TIFF in a chosen layout and reads files back through
 * libtiff, as RGB pixels or as standalone JPEG streams. Writing sets the tags first, since libtiff
 * sizes its strips and tiles from them, and then hands over scanlines or whole tiles. Each
 * function opens its own handle, so a file must be fully written before it is read. Temporary
 * paths carry the process ID, which keeps test programs running side by side apart.
 */
#include "support/tiff_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "support/tiff_handle.h"

// Process 4711 and the name "a.tif" give "qvx_4711_a.tif". The same name used twice in one process
// means the same file.
std::string TemporaryPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("qvx_" + std::to_string(getpid()) + "_" + name))
      .string();
}

// Only the path is set here; the file appears when a test writes it.
TemporaryFile::TemporaryFile(const std::string& name) : path(TemporaryPath(name)) {}

TemporaryFile::~TemporaryFile() {
  std::error_code ignored;
  // The overload with an error code does not throw when the file cannot be removed, which matters
  // in a destructor.
  std::filesystem::remove(path, ignored);
}

void WriteTiffFixture(const std::string& path, const Picture& picture, const TiffLayout& layout) {
  std::string mode = "w";
  // In libtiff's modes "b" means big-endian, not binary, and "8" means BigTIFF: both flags
  // together give "wb8".
  mode += layout.big_endian ? "b" : "l";
  if (layout.big_tiff) mode += "8";
  TiffHandle tiff(TIFFOpen(path.c_str(), mode.c_str()));
  RequireLibtiff(tiff != nullptr, "open for writing");
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, picture.channels);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               picture.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_COMPRESSION, layout.compression);
  // The predictor tag belongs to the codec, so it can be set only after the compression.
  if (layout.compression == COMPRESSION_LZW) TIFFSetField(t, TIFFTAG_PREDICTOR, layout.predictor);

  const size_t row_bytes = picture.Stride();
  if (layout.tile_width == 0) {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, layout.rows_per_strip);
    for (int y = 0; y < picture.height; ++y) {
      // libtiff takes a writable buffer, and differencing for the predictor may change it in
      // place, so each row is copied to keep the picture intact.
      std::vector<uint8_t> row(picture.At(0, y), picture.At(0, y) + row_bytes);
      RequireLibtiff(TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1,
                     "scanline");
    }
    return;
  }
  TIFFSetField(t, TIFFTAG_TILEWIDTH, layout.tile_width);
  TIFFSetField(t, TIFFTAG_TILELENGTH, layout.tile_height);
  const auto tile_bytes = static_cast<size_t>(TIFFTileSize(t));
  for (uint32_t ty = 0; ty < static_cast<uint32_t>(picture.height); ty += layout.tile_height) {
    for (uint32_t tx = 0; tx < static_cast<uint32_t>(picture.width); tx += layout.tile_width) {
      // A fresh tile starts as zeros, so the part beyond the picture's edge stays 0.
      std::vector<uint8_t> tile(tile_bytes, 0);
      // With 20 rows and tiles of 16, the second row of tiles copies only its rows 0 to 3.
      for (uint32_t y = 0; y < layout.tile_height && ty + y < uint32_t(picture.height); ++y) {
        for (uint32_t x = 0; x < layout.tile_width && tx + x < uint32_t(picture.width); ++x) {
          const uint8_t* p = picture.At(static_cast<int>(tx + x), static_cast<int>(ty + y));
          // The offset counts samples: in an RGB tile 16 wide, pixel (2, 1) starts at (16 + 2) x 3
          // = 54.
          std::copy(p, p + picture.channels,
                    &tile[(y * layout.tile_width + x) * static_cast<uint32_t>(picture.channels)]);
        }
      }
      RequireLibtiff(TIFFWriteTile(t, tile.data(), tx, ty, 0, 0) > 0, "tile");
    }
  }
}

Picture ReadDirectoryWithLibtiff(const std::string& path, int directory) {
  TiffHandle tiff(TIFFOpen(path.c_str(), "r"));
  RequireLibtiff(tiff != nullptr, "open for reading");
  RequireLibtiff(TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(directory)) == 1, "directory");
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> rgba(size_t{width} * height);
  // Without an orientation, libtiff would put the bottom row first.
  RequireLibtiff(TIFFReadRGBAImageOriented(tiff.get(), width, height, rgba.data(),
                                           ORIENTATION_TOPLEFT, 0) == 1,
                 "RGBA decode");
  Picture picture(static_cast<int>(width), static_cast<int>(height), 3);
  // Each packed pixel is split into red, green and blue, and its alpha is dropped.
  for (size_t i = 0; i < rgba.size(); ++i) {
    picture.samples[i * 3] = static_cast<uint8_t>(TIFFGetR(rgba[i]));
    picture.samples[i * 3 + 1] = static_cast<uint8_t>(TIFFGetG(rgba[i]));
    picture.samples[i * 3 + 2] = static_cast<uint8_t>(TIFFGetB(rgba[i]));
  }
  return picture;
}

std::vector<Bytes> ReadJpegTilesWithLibtiff(const std::string& path, int left, int top, int right,
                                            int bottom, int& columns) {
  TiffHandle tiff(TIFFOpen(path.c_str(), "r"));
  RequireLibtiff(tiff != nullptr, "open for reading");
  TIFF* t = tiff.get();
  uint32_t tile_width = 0, tile_height = 0;
  // A file in strips has no tile size and stops here.
  RequireLibtiff(TIFFGetField(t, TIFFTAG_TILEWIDTH, &tile_width) == 1 &&
                     TIFFGetField(t, TIFFTAG_TILELENGTH, &tile_height) == 1,
                 "tile size");
  uint32_t tables_size = 0;
  // The tables and the byte counts below point into memory owned by libtiff: they are not freed
  // here and hold only while the handle is open.
  const uint8_t* tables = nullptr;
  RequireLibtiff(TIFFGetField(t, TIFFTAG_JPEGTABLES, &tables_size, &tables) == 1, "JPEGTables");
  uint64_t* counts = nullptr;
  RequireLibtiff(TIFFGetField(t, TIFFTAG_TILEBYTECOUNTS, &counts) == 1, "tile byte counts");
  const auto width = static_cast<int>(tile_width);
  const auto height = static_cast<int>(tile_height);
  std::vector<Bytes> streams;
  columns = 0;
  // Starts are rounded down to the tile grid: left 20 and right 50 with tiles of 16 visit x = 16,
  // 32 and 48, so columns becomes 3.
  for (int y = top / height * height; y < bottom; y += height) {
    // Restarted for each row, so the caller gets the count of one row and not the total.
    columns = 0;
    for (int x = left / width * width; x < right; x += width, ++columns) {
      const uint32_t k =
          TIFFComputeTile(t, static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, 0);
      Bytes raw(static_cast<size_t>(counts[k]));
      RequireLibtiff(TIFFReadRawTile(t, k, raw.data(), static_cast<tmsize_t>(raw.size())) >= 0,
                     "raw tile");
      // The tables' EOI and the tile's SOI go.
      Bytes stream(tables, tables + tables_size - 2);
      // Both markers are two bytes long. The joined stream keeps the SOI of the tables and the EOI
      // of the tile.
      stream.insert(stream.end(), raw.begin() + 2, raw.end());
      streams.push_back(std::move(stream));
    }
  }
  return streams;
}
