/*
 * Writes pictures into byte vectors in three file formats. The bitmap and the raw tile file start
 * as zeroed bytes whose header fields are then set by offset, so a field not mentioned is 0. The
 * PNG is left to libpng, which hands its output to a callback that appends to the result.
 */
#include "support/plain_files.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace {

// Overwrites `size` bytes in little-endian order; they must already exist, as nothing grows here.
void Put(Bytes& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void AppendPng(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

Bytes BitmapFile(const Picture& bgr) {
  // Rounds up to a multiple of four: 5 pixels are 15 bytes and take 16.
  const size_t stride = (bgr.Stride() + 3) / 4 * 4;
  // The pixels follow a 14-byte file header and a 40-byte information header, 54 bytes in all.
  Bytes file(54 + stride * bgr.height, 0);
  file[0] = 'B';
  file[1] = 'M';
  Put(file, 2, static_cast<uint32_t>(file.size()), 4);
  Put(file, 10, 54, 4);
  Put(file, 14, 40, 4);
  Put(file, 18, static_cast<uint32_t>(bgr.width), 4);
  Put(file, 22, static_cast<uint32_t>(bgr.height), 4);
  Put(file, 26, 1, 2);
  Put(file, 28, 24, 2);
  for (int y = 0; y < bgr.height; ++y) {
    // The top row goes last, as a positive height means bottom-up; the padding keeps its zeros.
    std::copy(bgr.At(0, y), bgr.At(0, y) + bgr.Stride(),
              file.begin() + static_cast<std::ptrdiff_t>(54 + (bgr.height - 1 - y) * stride));
  }
  return file;
}

Bytes NgrFile(const Picture& picture, uint32_t column, uint32_t gap) {
  Bytes bytes(64 + gap, 0);
  Put(bytes, 4, static_cast<uint32_t>(picture.width), 4);
  Put(bytes, 8, static_cast<uint32_t>(picture.height), 4);
  Put(bytes, 12, column, 4);
  Put(bytes, 24, 64 + gap, 4);
  Put(bytes, 36, picture.channels == 3 ? 4 : 1, 2);
  Put(bytes, 38, picture.channels == 3 ? 24 : 8, 2);
  // Each column is stored whole, top to bottom, before the next: a width of 10 with columns of 4
  // stores those at 0 and 4 and drops 2 pixels. `column` must be above 0 for the loop to advance.
  for (uint32_t left = 0; left + column <= static_cast<uint32_t>(picture.width); left += column) {
    for (int y = 0; y < picture.height; ++y) {
      const uint8_t* row = picture.At(static_cast<int>(left), y);
      bytes.insert(bytes.end(), row, row + column * picture.channels);
    }
  }
  return bytes;
}

Bytes PngFile(const Picture& picture, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this has to come before the writing calls
  // below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng write failed");
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8,
               picture.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // The rows point into the picture itself; the cast is there because libpng's row type is not
  // const.
  for (int y = 0; y < picture.height; ++y) rows.push_back(const_cast<uint8_t*>(picture.At(0, y)));
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}
