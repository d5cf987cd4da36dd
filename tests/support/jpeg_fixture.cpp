#include "support/jpeg_fixture.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void OnError(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  throw std::runtime_error(message);
}

}  // namespace

Bytes EncodeJpegFixture(const Picture& picture, const JpegFixtureSettings& settings) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  error.error_exit = OnError;
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = picture.channels;
  info.in_color_space = picture.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, settings.quality, TRUE);
  info.restart_in_rows = settings.restart_rows;
  if (settings.restart_mcus > 0)
    info.restart_interval = static_cast<unsigned>(settings.restart_mcus);
  if (picture.channels == 3 && !settings.subsample) {
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(picture.At(0, static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes stream(out, out + size);
  jpeg_destroy_compress(&info);
  free(out);
  return stream;
}

Picture DecodeJpegFixture(const Bytes& stream, int scale_denominator) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  error.error_exit = OnError;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(scale_denominator);
  info.do_fancy_upsampling = FALSE;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  Picture picture(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                  info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.At(0, static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

std::vector<uint64_t> FindRestartOffsets(const Bytes& stream) {
  std::vector<uint64_t> offsets;
  size_t i = 2;
  // Segments up to and including SOS.
  while (i + 4 <= stream.size()) {
    const uint8_t marker = stream[i + 1];
    const size_t length = size_t{stream[i + 2]} << 8 | stream[i + 3];
    i += 2 + length;
    if (marker == 0xDA) break;
  }
  offsets.push_back(i);
  for (; i + 1 < stream.size(); ++i) {
    if (stream[i] == 0xFF && stream[i + 1] >= 0xD0 && stream[i + 1] <= 0xD7) {
      offsets.push_back(i + 2);
      ++i;
    }
  }
  return offsets;
}

namespace {

constexpr int kBandWidth = 32768;

struct Band {
  Bytes stream;
  std::vector<uint64_t> mcus;  // where each MCU's data starts
  size_t end = 0;              // the EOI marker
};

}  // namespace

Bytes EncodeWideJpegFixture(const Picture& picture, Picture* decoded) {
  if (picture.channels != 3 || picture.width % 8 != 0) throw std::runtime_error("wide fixture");
  std::vector<Band> bands;
  if (decoded) *decoded = Picture(picture.width, picture.height, 3);
  for (int left = 0; left < picture.width; left += kBandWidth) {
    const int width = std::min(kBandWidth, picture.width - left);
    const Picture part = Crop(picture, left, 0, width, picture.height);
    Band band;
    // One MCU per restart interval: every MCU stands alone, so MCUs of bands can be joined.
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    error.error_exit = OnError;
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
    info.restart_interval = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = const_cast<uint8_t*>(part.At(0, static_cast<int>(info.next_scanline)));
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    band.stream.assign(out, out + size);
    jpeg_destroy_compress(&info);
    free(out);
    band.mcus = FindRestartOffsets(band.stream);
    band.end = band.stream.size() - 2;
    if (decoded) {
      const Picture piece = DecodeJpegFixture(band.stream);
      for (int y = 0; y < picture.height; ++y) {
        std::copy(piece.At(0, y), piece.At(0, y) + piece.Stride(), decoded->At(left, y));
      }
    }
    bands.push_back(std::move(band));
  }
  // Headers of the first band, then MCUs row by row across the bands with fresh markers.
  const Band& first = bands.front();
  Bytes stream(first.stream.begin(), first.stream.begin() + static_cast<long>(first.mcus[0]));
  const int rows = (picture.height + 7) / 8;
  int marker = 0;
  bool any = false;
  for (int row = 0; row < rows; ++row) {
    for (const Band& band : bands) {
      const size_t per_row = band.mcus.size() / static_cast<size_t>(rows);
      for (size_t i = 0; i < per_row; ++i) {
        const size_t index = static_cast<size_t>(row) * per_row + i;
        const size_t begin = band.mcus[index];
        // Up to the next MCU's marker, or to the end of the scan.
        const size_t end = index + 1 < band.mcus.size() ? band.mcus[index + 1] - 2 : band.end;
        if (any) {
          stream.push_back(0xFF);
          stream.push_back(static_cast<uint8_t>(0xD0 + marker));
          marker = (marker + 1) % 8;
        }
        any = true;
        stream.insert(stream.end(), band.stream.begin() + static_cast<long>(begin),
                      band.stream.begin() + static_cast<long>(end));
      }
    }
  }
  stream.push_back(0xFF);
  stream.push_back(0xD9);
  // The frame's width, 0 when it does not fit 16 bits.
  for (size_t i = 2; i + 9 < stream.size();) {
    const size_t length = size_t{stream[i + 2]} << 8 | stream[i + 3];
    if (stream[i + 1] == 0xC0) {
      const int width = picture.width > 0xFFFF ? 0 : picture.width;
      stream[i + 7] = static_cast<uint8_t>(width >> 8);
      stream[i + 8] = static_cast<uint8_t>(width);
      break;
    }
    i += 2 + length;
  }
  return stream;
}
