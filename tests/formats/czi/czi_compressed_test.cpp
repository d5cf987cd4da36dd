// CZI sub-blocks held as JPEG and JPEG XR streams, compared with the reference codecs' decode of
// the same streams.

#include <gtest/gtest.h>

#include <ostream>

#include "formats/czi/czi_fixture.h"
#include "formats/plain/jpeg_xr_fixture.h"
#include "support/jpeg_fixture.h"

namespace {

enum class Codec { kJpeg, kJpegXr };

struct Stream {
  Bytes bytes;
  Picture decoded;  // by the reference codec
};

Stream Compress(Codec codec, const Picture& tile) {
  if (codec == Codec::kJpeg) {
    Bytes jpeg = EncodeJpegFixture(tile, {.quality = 85});
    Picture decoded = DecodeJpegFixture(jpeg);
    return {std::move(jpeg), std::move(decoded)};
  }
  const size_t stride = tile.Stride();
  Bytes jxr =
      EncodeJxr(GUID_PKPixelFormat24bppRGB, tile.width, tile.height, tile.samples, stride, false);
  return {std::move(jxr), tile};  // lossless
}

// A mosaic of 64-pixel tiles at zoom 1 and 2, each stored compressed, and the picture the
// reference decodes of its tiles make at each level.
struct CompressedMosaic {
  CziFixture fixture;
  Picture full{128, 128};
  Picture half{64, 64};
};

CompressedMosaic BuildMosaic(Codec codec) {
  CompressedMosaic mosaic;
  const Picture sources[] = {TissuePicture(128, 128, 3, 21), TissuePicture(64, 64, 3, 22)};
  Picture* expected[] = {&mosaic.full, &mosaic.half};
  for (int level = 0; level < 2; ++level) {
    const int zoom = level + 1;
    const int step = 64 / zoom;
    std::vector<CziSubBlock> blocks = RawMosaic(sources[level], 64, zoom);
    for (CziSubBlock& b : blocks) {
      const int x = b.x / zoom;
      const int y = b.y / zoom;
      Stream stream = Compress(codec, Crop(sources[level], x, y, step, step));
      b.compression = codec == Codec::kJpeg ? 1 : 4;
      b.data = std::move(stream.bytes);
      for (int row = 0; row < step; ++row) {
        std::copy_n(stream.decoded.At(0, row), stream.decoded.Stride(),
                    expected[level]->At(x, y + row));
      }
      mosaic.fixture.sub_blocks.push_back(std::move(b));
    }
  }
  return mosaic;
}

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(Codec c, std::ostream* out) { *out << (c == Codec::kJpeg ? "Jpeg" : "JpegXr"); }

class CziCompressedSubBlocks : public testing::TestWithParam<Codec> {};

TEST_P(CziCompressedSubBlocks, GiveTheReferencePictureAtEveryLevel) {
  const CompressedMosaic mosaic = BuildMosaic(GetParam());
  // The library's JPEG decoder rounds its transform apart from libjpeg-turbo's; JPEG XR is
  // lossless here and decoded by the same library.
  const int tolerance = GetParam() == Codec::kJpeg ? 4 : 0;
  OpenedCzi czi(WriteCzi(mosaic.fixture));
  qvxImage& image = *czi.image;
  ASSERT_EQ(image.GetPixelSize(), (qvxSize{128, 128}));
  const Picture full = RenderCzi(image, image.GetBounds(), {128, 128});
  EXPECT_LE(MaxDifference(Crop(full, 1, 1, 126, 125), Crop(mosaic.full, 1, 1, 126, 125)),
            tolerance);
  const Picture half = RenderCzi(image, image.GetBounds(), {64, 64});
  EXPECT_LE(MaxDifference(Crop(half, 1, 1, 62, 60), Crop(mosaic.half, 1, 1, 62, 60)), tolerance);
  const Picture region = RenderCzi(image, {20, 40, 100, 120}, {80, 80});
  EXPECT_LE(MaxDifference(Crop(region, 1, 1, 78, 77), Crop(mosaic.full, 21, 41, 78, 77)),
            tolerance);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CziCompressedSubBlocks,
                         testing::Values(Codec::kJpeg, Codec::kJpegXr), [](const auto& param_info) {
                           return param_info.param == Codec::kJpeg ? "Jpeg" : "JpegXr";
                         });

}  // namespace
