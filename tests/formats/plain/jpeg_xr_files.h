// Small files whose pixels are JPEG XR streams, of each kind that the library reads: JPEG XR
// files of every pixel format it shows, a CZI mosaic of JPEG XR sub-blocks and a TIFF of JPEG XR
// tiles. The damage tests and the fuzzers' seeds start from them.

#pragma once

#include <string>
#include <vector>

#include "formats/czi/czi_fixture.h"
#include "formats/plain/jpeg_xr_fixture.h"
#include "support/file_bytes.h"
#include "support/picture.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

// A picture of the format's channels and depth, as rows of `stride` bytes in its layout.
struct JxrRows {
  PKPixelFormatGUID format;
  size_t stride;
  bool grey;
  Bytes rows;
};

// The tissue picture in each stream format that the library shows: 8- and 16-bit grey, 24-bit
// RGB and BGR, 32-bit BGR and 48-bit RGB. Deep samples spread the 8-bit ones over 16 bits.
inline std::vector<JxrRows> JxrRowsOfEveryFormat(int width, int height, uint32_t seed) {
  const Picture colour = TissuePicture(width, height, 3, seed);
  const Picture grey = TissuePicture(width, height, 1, seed);
  const auto w = static_cast<size_t>(width);
  auto rows = [&](const PKPixelFormatGUID& format, const Picture& from, size_t bytes_per_pixel,
                  auto&& put) {
    JxrRows out{format, (w * bytes_per_pixel + 3) / 4 * 4, from.channels == 1, {}};
    out.rows.assign(out.stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        put(from.At(x, y), &out.rows[static_cast<size_t>(y) * out.stride +
                                     static_cast<size_t>(x) * bytes_per_pixel]);
      }
    }
    return out;
  };
  auto deep = [](uint8_t* to, uint8_t sample) { to[0] = sample, to[1] = sample; };
  return {
      rows(GUID_PKPixelFormat8bppGray, grey, 1, [](const uint8_t* p, uint8_t* q) { q[0] = p[0]; }),
      rows(GUID_PKPixelFormat16bppGray, grey, 2,
           [&](const uint8_t* p, uint8_t* q) { deep(q, p[0]); }),
      rows(GUID_PKPixelFormat24bppRGB, colour, 3,
           [](const uint8_t* p, uint8_t* q) { q[0] = p[0], q[1] = p[1], q[2] = p[2]; }),
      rows(GUID_PKPixelFormat24bppBGR, colour, 3,
           [](const uint8_t* p, uint8_t* q) { q[0] = p[2], q[1] = p[1], q[2] = p[0]; }),
      rows(GUID_PKPixelFormat32bppBGR, colour, 4,
           [](const uint8_t* p, uint8_t* q) { q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 0; }),
      rows(GUID_PKPixelFormat48bppRGB, colour, 6,
           [&](const uint8_t* p, uint8_t* q) {
             for (int i = 0; i < 3; ++i) deep(q + 2 * i, p[i]);
           }),
  };
}

inline Bytes EncodeJxrRows(const JxrRows& rows, int width, int height,
                           const JxrSettings& settings = {}) {
  return EncodeJxr(rows.format, width, height, rows.rows, rows.stride, rows.grey, settings);
}

// A 64 x 48 picture of 24-bit RGB, lossy.
inline Bytes LossyRgbJxr() {
  const Picture picture = TissuePicture(64, 48, 3, 181);
  return EncodeJxr(GUID_PKPixelFormat24bppRGB, picture.width, picture.height, picture.samples,
                   picture.Stride(), false, {.quantiser = 8});
}

// A mosaic of `tile` pixel squares of 24-bit RGB JPEG XR streams on level 1, and raw ones on
// level 2.
inline Bytes JpegXrCzi(const Picture& full, int tile, const JxrSettings& settings = {}) {
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(full, tile, 1);
  for (CziSubBlock& block : fixture.sub_blocks) {
    const Picture window = Crop(full, block.x, block.y, tile, tile);
    block.compression = 4;
    block.data = EncodeJxr(GUID_PKPixelFormat24bppRGB, tile, tile, window.samples, window.Stride(),
                           false, settings);
  }
  for (CziSubBlock& block : RawMosaic(Shrink(full, 2), tile, 2)) {
    fixture.sub_blocks.push_back(std::move(block));
  }
  return WriteCzi(fixture);
}

// One level of `tile` pixel JPEG XR tiles over the picture, and a second of half the size.
inline Bytes JpegXrTiff(const Picture& full, uint32_t tile) {
  SlideDirectory level;
  level.picture = full;
  level.tile = tile;
  level.compression = SlideCompression::kJpegXr;
  SlideDirectory half = level;
  half.picture = Shrink(full, 2);
  const TemporaryFile file("jpeg-xr-tiles.tif");
  WriteSlideTiff(file.path, {level, half});
  return ReadFileBytes(file.path);
}
