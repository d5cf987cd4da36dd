// A region returned as JPEG through the C functions on one thread, against libjpeg-turbo doing the
// same work: a 1024 x 1024 region of the scanner's slide file that starts on no block and no
// restart interval, so that its pixels are decoded and encoded again, against the same pixels
// stored as a plain JPEG, decoded and then encoded at the quality of our output (80, 4:2:0).
// Tissue at quality 90, 4:2:0, a restart interval of 256 pixels.

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <memory>
#include <string>

#include "api/host.h"
#include "comparison.h"
#include "reference_jpeg.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/qvxi_fixture.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kSlide = 4096;
constexpr int kSide = 1024;
// Off the 16-pixel MCU grid in both directions.
constexpr int kLeft = 1027;
constexpr int kTop = 1029;
// The quality at which the library encodes its JPEG output.
constexpr int kOutputQuality = 80;

struct Fixture {
  std::string path;
  int32_t id = 0;
  Bytes plain;
  Picture pixels;
  ~Fixture() {
    if (id > 0) {
      Request close(QVXR_REQUEST_CLOSE_IMAGE);
      close.Set("ImageID", id).Execute();
    }
    std::remove(path.c_str());
  }
};

// libjpeg-turbo: baseline YCbCr 4:2:0, accurate transform, into memory.
void EncodePlain(const Picture& picture) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kOutputQuality, TRUE);
  info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.At(0, static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::free(out);
}

Contenders Race() {
  auto f = std::make_shared<Fixture>();
  f->path = TemporaryPath("jpeg_output_bench.qvxi");
  const Picture tissue = TissuePicture(kSlide, kSlide);
  QvxiDirectory level;
  level.picture = tissue;
  level.jpeg = {90, 0, true, 256 / 16};
  WriteQvxiFixture(f->path, {level});
  Request open(QVXR_REQUEST_OPEN_FILE);
  open.Set("filename", f->path);
  f->id = open.Execute();
  if (f->id < 1) std::fprintf(stderr, "%s\n", open.LastText().c_str());
  f->plain = EncodeJpegFixture(Crop(tissue, kLeft, kTop, kSide, kSide), {90, 0, true, 0});
  f->pixels = Picture(kSide, kSide);
  Contenders contenders;
  contenders.ours = [f] {
    Request region(QVXR_REQUEST_REGION);
    region.Set("ImageID", f->id)
        .Set("left", kLeft)
        .Set("top", kTop)
        .Set("sourcewidth", kSide)
        .Set("sourceheight", kSide)
        .Set("width", kSide)
        .Set("height", kSide)
        .Set("format", "JPEG");
    if (region.Execute() != 0) std::fprintf(stderr, "%s\n", region.LastText().c_str());
  };
  contenders.reference = [f] {
    DecodeWithLibjpeg(f->plain, f->pixels);
    EncodePlain(f->pixels);
  };
  return contenders;
}

const Comparison kUnalignedRegion("JpegOutput/qvxi/1024-unaligned", "libjpeg-turbo decode+encode",
                                  1.5, Race);

}  // namespace
