/*
 * Writes a TIFF of several directories, one per entry, in the order given. For each entry
 * SetFields sets the tags, then WriteStrips or WriteTiles adds the pixels, and TIFFWriteDirectory
 * closes the directory so that the next entry starts afresh. The tags must come first, because
 * libtiff derives strip and tile sizes from them. Tiles either pass through libtiff's own codec or
 * are encoded here and stored raw. A step that fails its check goes to RequireLibtiff with a word
 * naming it.
 */
#include "support/slide_tiff_fixture.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "formats/plain/jpeg2000_fixture.h"
#include "formats/plain/jpeg_xr_fixture.h"
#include "support/jpeg_fixture.h"
#include "support/tiff_handle.h"

namespace {

constexpr uint16_t kJpeg2000Rgb = 33005;
constexpr uint16_t kJpegXr = 22610;

// The part of the picture at (x, y) of the given size; the edges beyond it repeat its last
// row and column, as encoders pad partial tiles.
Picture PaddedWindow(const Picture& picture, int x, int y, int width, int height) {
  Picture window(width, height, picture.channels);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // Clamping repeats the edge: in a picture 40 pixels wide, the 16-pixel tile at x = 32 takes
      // columns 32 to 39 and then column 39 eight more times.
      const uint8_t* p = picture.At(std::min(x + column, picture.width - 1),
                                    std::min(y + row, picture.height - 1));
      std::copy(p, p + picture.channels, window.At(column, row));
    }
  }
  return window;
}

// A complete baseline stream of libjpeg-turbo, YCbCr subsampled as the directory says.
Bytes EncodeStream(const Picture& picture, const SlideDirectory& d) {
  return EncodeJpegFixture(picture, {.quality = d.quality, .subsample = d.subsampled});
}

uint16_t CompressionCode(SlideCompression compression) {
  switch (compression) {
    case SlideCompression::kNone:
      return COMPRESSION_NONE;
    case SlideCompression::kLzw:
      return COMPRESSION_LZW;
    // Both kinds hold JPEG data under one TIFF code; they differ only in who encodes the tiles.
    case SlideCompression::kJpeg:
    case SlideCompression::kJpegStreams:
      return COMPRESSION_JPEG;
    case SlideCompression::kJpeg2000:
      return kJpeg2000Rgb;
    case SlideCompression::kJpegXr:
      return kJpegXr;
  }
  return COMPRESSION_NONE;
}

void SetFields(TIFF* t, const SlideDirectory& d) {
  const Picture& p = d.picture;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.channels);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The compression comes before the JPEG quality and colour mode below, since libtiff knows those
  // tags only once the JPEG codec is chosen.
  RequireLibtiff(TIFFSetField(t, TIFFTAG_COMPRESSION, CompressionCode(d.compression)) == 1,
                 "compression");
  uint16_t photometric = p.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
  // Complete streams of three channels are tagged YCbCr whatever d.ycbcr says; that flag counts
  // for libtiff's codec alone. Grey pictures stay MINISBLACK.
  if (p.channels == 3 && (d.compression == SlideCompression::kJpegStreams ||
                          (d.compression == SlideCompression::kJpeg && d.ycbcr))) {
    photometric = PHOTOMETRIC_YCBCR;
    const uint16_t factor = d.subsampled ? 2 : 1;
    TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, factor, factor);
  }
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  if (d.compression == SlideCompression::kJpeg) {
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, d.quality);
    // With this mode libtiff takes RGB samples and converts them to YCbCr itself, so WriteTiles
    // can pass the window unchanged.
    if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  if (!d.description.empty()) TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, d.description.c_str());
}

// Strips always go through libtiff's encoder; ready-made streams are produced only for tiles.
void WriteStrips(TIFF* t, const SlideDirectory& d) {
  const Picture& p = d.picture;
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, d.rows_per_strip);
  for (uint32_t strip = 0, y = 0; y < static_cast<uint32_t>(p.height); ++strip) {
    // The last strip may be shorter: 40 rows at 16 per strip give 16, 16 and 8.
    const uint32_t rows = std::min(d.rows_per_strip, static_cast<uint32_t>(p.height) - y);
    Bytes bytes(p.At(0, static_cast<int>(y)), p.At(0, static_cast<int>(y)) + rows * p.Stride());
    RequireLibtiff(
        TIFFWriteEncodedStrip(t, strip, bytes.data(), static_cast<tmsize_t>(bytes.size())) >= 0,
        "strip");
    y += rows;
  }
}

void WriteTiles(TIFF* t, const SlideDirectory& d) {
  const Picture& p = d.picture;
  TIFFSetField(t, TIFFTAG_TILEWIDTH, d.tile);
  TIFFSetField(t, TIFFTAG_TILELENGTH, d.tile);
  const int side = static_cast<int>(d.tile);
  for (int y = 0; y < p.height; y += side) {
    for (int x = 0; x < p.width; x += side) {
      const Picture window = PaddedWindow(p, x, y, side, side);
      // Tiles are numbered row by row: with three tiles across and a side of 16, the one at (16,
      // 32) has index 2 x 3 + 1 = 7.
      const uint32_t index =
          TIFFComputeTile(t, static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, 0);
      Bytes bytes;
      switch (d.compression) {
        case SlideCompression::kJpegStreams:
          bytes = EncodeStream(window, d);
          break;
        case SlideCompression::kJpeg2000:
          bytes = EncodeJ2k(PlanesOf(window), 8);
          break;
        case SlideCompression::kJpegXr:
          bytes = EncodeJxr(GUID_PKPixelFormat24bppRGB, side, side, window.samples, window.Stride(),
                            false);
          break;
        default:
          RequireLibtiff(TIFFWriteEncodedTile(t, index, const_cast<uint8_t*>(window.samples.data()),
                                              static_cast<tmsize_t>(window.samples.size())) >= 0,
                         "tile");
          // This continues the loop over x, not the switch, and so skips the raw write: libtiff
          // has already encoded and stored this tile.
          continue;
      }
      RequireLibtiff(
          TIFFWriteRawTile(t, index, bytes.data(), static_cast<tmsize_t>(bytes.size())) >= 0,
          "raw tile");
    }
  }
}

}  // namespace

void WriteSlideTiff(const std::string& path, const std::vector<SlideDirectory>& directories) {
  // "l" asks for little-endian byte order, and without "8" the file is classic TIFF, not BigTIFF.
  TiffHandle tiff(TIFFOpen(path.c_str(), "wl"));
  RequireLibtiff(tiff != nullptr, "open for writing");
  for (const SlideDirectory& d : directories) {
    SetFields(tiff.get(), d);
    if (d.tile == 0) {
      WriteStrips(tiff.get(), d);
    } else {
      WriteTiles(tiff.get(), d);
    }
    RequireLibtiff(TIFFWriteDirectory(tiff.get()) == 1, "directory");
  }
}
