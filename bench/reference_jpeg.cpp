/*
 * Decodes a JPEG held in memory, row by row, straight into the caller's picture at the given
 * offset. The standard libjpeg error manager is installed, which ends the process on a fatal
 * error.
 */
#include "reference_jpeg.h"

// jpeglib.h uses FILE without declaring it.
#include <cstdio>

#include <jpeglib.h>

void DecodeWithLibjpeg(std::span<const uint8_t> stream, Picture& out, const ReferenceDecode& how) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&info, TRUE);
  // These settings must follow `jpeg_read_header`, which fills in defaults, and precede
  // `jpeg_start_decompress`, which fixes them.
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = how.fancy_upsampling ? TRUE : FALSE;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(how.scale_denominator);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.At(how.left, how.top + static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}
