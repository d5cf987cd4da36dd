// Opening CZI fixtures written by the test writer, and reading pictures back from them.

#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "image/image.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/raw_buffer_image.h"
#include "support/czi_writer.h"
#include "support/jpeg_fixture.h"
#include "support/tiff_fixture.h"

inline constexpr qvxPixelFormat kRgbFormat{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb};

// The file stays on disk while the image reads it.
struct OpenedCzi {
  std::string path;
  std::unique_ptr<qvxImage> image;

  explicit OpenedCzi(const Bytes& bytes) : path(NextPath()) {
    WriteBytes(path, bytes);
    image = OpenImageFromPath(qvxFilename(path), true);
  }
  ~OpenedCzi() {
    image.reset();
    std::filesystem::remove(path);
  }
  qvxImage* operator->() const { return image.get(); }

  static std::string NextPath() {
    static int count = 0;
    return TemporaryPath("fixture" + std::to_string(++count) + ".czi");
  }
};

// Opens and expects a failure; the file is removed either way.
inline void OpenCziBytes(const Bytes& bytes) { OpenedCzi opened(bytes); }

// The source rectangle drawn at the given size into a black RGB buffer.
inline Picture RenderCzi(qvxImage& image, qvxRect source, qvxSize size,
                         const qvxOptions& options = qvxEmptyOptions()) {
  qvxRawBufferImage out(size, kRgbFormat);
  image.ScaleFromROIToROI(out, source, out.GetBounds(), options);
  return PictureOf(out);
}

// The sub-blocks of a mosaic of `tile` pixel squares over the picture, as raw BGR (or grey)
// at the zoom factor: stored tiles of tile / zoom pixels cut from `stored`, which is the
// picture at that level.
inline std::vector<CziSubBlock> RawMosaic(const Picture& stored, int tile, int zoom, int32_t c = 0,
                                          int32_t z = 0, int32_t s = 0, int x0 = 0, int y0 = 0) {
  std::vector<CziSubBlock> blocks;
  const int step = tile / zoom;
  int m = 0;
  for (int y = 0; y < stored.height; y += step) {
    for (int x = 0; x < stored.width; x += step) {
      CziSubBlock b;
      b.x = x0 + x * zoom;
      b.y = y0 + y * zoom;
      b.width = b.height = tile;
      b.stored_width = b.stored_height = step;
      b.c = c;
      b.z = z;
      b.s = s;
      b.m = m++;
      b.pixel_type = stored.channels == 1 ? 0 : 3;
      b.data = CziRawPixels(Crop(stored, x, y, step, step));
      blocks.push_back(std::move(b));
    }
  }
  return blocks;
}

// A mosaic of `tile` pixel squares over the picture: JPEG sub-blocks on level 1 and raw ones on
// level 2.
inline std::vector<CziSubBlock> JpegAndRawMosaic(const Picture& full, int tile) {
  std::vector<CziSubBlock> blocks = RawMosaic(full, tile, 1);
  for (CziSubBlock& block : blocks) {
    block.compression = 1;
    block.data = EncodeJpegFixture(Crop(full, block.x, block.y, tile, tile));
  }
  for (CziSubBlock& block : RawMosaic(Shrink(full, 2), tile, 2)) blocks.push_back(std::move(block));
  return blocks;
}

// An attachment that is itself a CZI file of one raw sub-block, as labels and previews are.
inline CziAttachment CziPicture(const std::string& name, const Picture& picture) {
  CziFixture inner;
  inner.sub_blocks = RawMosaic(picture, picture.width, 1);
  inner.sub_blocks.resize(1);
  inner.sub_blocks[0].height = inner.sub_blocks[0].stored_height = picture.height;
  inner.sub_blocks[0].data = CziRawPixels(picture);
  return {name, WriteCzi(inner)};
}
