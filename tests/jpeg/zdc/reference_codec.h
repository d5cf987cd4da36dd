// libjpeg-turbo as the reference that the codec is compared with: it writes the streams that our
// decoder reads, and reads the streams that our encoder writes.

#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "support/picture.h"

namespace reference {

struct Settings {
  int quality = 90;
  int h = 2;  // Luma factors; chroma is 1x1.
  int v = 2;
  int restart_interval = 0;  // MCUs.
  bool progressive = false;
  bool optimise = false;
};

namespace detail {
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};
inline void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
inline void OnMessage(j_common_ptr, int) {}
}  // namespace detail

// Grey pictures become one-component streams.
inline Bytes Encode(const Picture& picture, const Settings& settings = {}) {
  jpeg_compress_struct info{};
  detail::ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = detail::OnError;
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(memory);
    throw std::runtime_error("reference encoder failed");
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = picture.channels;
  info.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, settings.quality, TRUE);
  info.dct_method = JDCT_ISLOW;
  if (picture.channels == 3) {
    info.comp_info[0].h_samp_factor = settings.h;
    info.comp_info[0].v_samp_factor = settings.v;
  }
  info.restart_interval = static_cast<unsigned>(settings.restart_interval);
  info.optimize_coding = settings.optimise ? TRUE : FALSE;
  if (settings.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.At(0, static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes stream(memory, memory + size);
  std::free(memory);
  return stream;
}

// Accurate DCT; box up-sampling unless `fancy`; `scale_denominator` 1, 2, 4 or 8.
inline Picture Decode(const Bytes& stream, bool fancy = false, int scale_denominator = 1) {
  jpeg_decompress_struct info{};
  detail::ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = detail::OnError;
  errors.base.emit_message = detail::OnMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    throw std::runtime_error("reference decoder failed");
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&info, TRUE);
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = fancy ? TRUE : FALSE;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(scale_denominator);
  if (info.num_components == 3) info.out_color_space = JCS_RGB;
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

}  // namespace reference
