#include "support/jpeg_fixture.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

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
