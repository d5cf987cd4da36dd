/*
 * JPEG 2000 streams are encoded in memory, decoded through qvxJpeg2000FileImage or
 * qvxJpeg2000Tile, and compared with the source picture or with a reference worked out from
 * OpenJPEG's own decode. PictureFromPlanes gives that reference for grey and RGB, YCbCrReference
 * for streams that need a colour conversion. Because the encoding is lossless, grey and RGB must
 * match exactly, while converted or scaled pixels get a small tolerance. Damaged and unsupported
 * streams are expected to fail at conversion, not when the image object is made.
 */
#include "formats/plain/jpeg2000_file_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formats/plain/jpeg2000_fixture.h"
#include "formats/plain/jpeg2000_tile.h"
#include "foundation/error_matchers.h"
#include "foundation/io/file_region.h"
#include "image/image_exception.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "support/memory_file.h"

namespace {

// The scheme, not the stream, decides how three components are read: as they stand under this one,
// converted from YCbCr under the other.
constexpr uint32_t kRgbScheme = 34712;
constexpr uint32_t kYCbCrScheme = 33003;

// The size is the caller's claim and is passed apart from the stream; a claim that disagrees with
// the stream is refused on conversion.
qvxJpeg2000FileImage ImageOver(const Bytes& bytes, uint32_t scheme, qvxSize size) {
  return qvxJpeg2000FileImage(InMemory("tile.j2k", bytes), scheme, bytes.size(), size);
}

Picture Decode(qvxImage& image, qvxPixelFormat format = kRgb24PixelFormat) {
  qvxRawBufferImage out(image.GetPixelSize(), format);
  image.ConvertTo(out, qvxEmptyOptions());
  return PictureOf(out);
}

// The reference's planes as an RGB picture: grey repeated, or RGB as it stands.
Picture PictureFromPlanes(const std::vector<J2kPlane>& planes) {
  // Plane 0 sets the picture's size, so it must not be subsampled.
  Picture picture(static_cast<int>(planes[0].width), static_cast<int>(planes[0].height), 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Only exactly three planes are read as colours; for another count plane 0 fills all three
        // channels.
        const J2kPlane& plane = planes[planes.size() == 3 ? static_cast<size_t>(c) : 0];
        picture.At(x, y)[c] =
            static_cast<uint8_t>(plane.samples[static_cast<size_t>(y) * plane.width + x]);
      }
    }
  }
  return picture;
}

// BT.601 with video-range luma, in doubles; chroma per `dx` pixels.
Picture YCbCrReference(const std::vector<J2kPlane>& planes) {
  Picture picture(static_cast<int>(planes[0].width), static_cast<int>(planes[0].height), 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      auto sample = [&](size_t c) {
        const J2kPlane& p = planes[c];
        // Dividing x repeats each chroma sample: with dx 2, columns 6 and 7 both take sample 3.
        // Rows are not divided, so the planes need a dy of 1.
        return static_cast<double>(p.samples[static_cast<size_t>(y) * p.width + x / p.dx]);
      };
      // Luma 16 gives 0 and 235 gives 254.9, which rounds to 255, when both chroma samples are
      // 128.
      const double l = 1.164 * (sample(0) - 16);
      const double cb = sample(1) - 128;
      const double cr = sample(2) - 128;
      const double rgb[3] = {l + 1.596 * cr, l - 0.392 * cb - 0.813 * cr, l + 2.017 * cb};
      for (int c = 0; c < 3; ++c) {
        // Noise leaves the video range, so results must be limited: luma 255 alone already gives
        // 278.
        picture.At(x, y)[c] = static_cast<uint8_t>(std::clamp(std::lround(rgb[c]), 0L, 255L));
      }
    }
  }
  return picture;
}

TEST(Jpeg2000FileImageTest, DecodesGreyAndRgbAsOpenJpegDoes) {
  const Picture rgb = TissuePicture(45, 30);
  const Picture grey = TissuePicture(45, 30, 1);
  for (bool jp2 : {false, true}) {
    SCOPED_TRACE(jp2 ? "JP2" : "J2K");
    const Bytes colour = EncodeJ2k(PlanesOf(rgb), 8, jp2);
    qvxJpeg2000FileImage image = ImageOver(colour, kRgbScheme, {45, 30});
    // Compares with the reference decoder first and with the source next, which tells a wrong
    // decode from a fixture that lost data.
    EXPECT_EQ(Decode(image), PictureFromPlanes(DecodeJ2k(colour, jp2)));
    EXPECT_EQ(Decode(image), rgb);  // lossless
    const Bytes single = EncodeJ2k(PlanesOf(grey), 8, jp2);
    qvxJpeg2000FileImage grey_image = ImageOver(single, kRgbScheme, {45, 30});
    const Picture decoded = Decode(grey_image);
    EXPECT_EQ(decoded, PictureFromPlanes(DecodeJ2k(single, jp2)));
    // The green channel must hold the single grey sample.
    EXPECT_EQ(decoded.At(44, 29)[1], grey.At(44, 29)[0]);
  }
}

TEST(Jpeg2000FileImageTest, WritesBgrToTheDefaultFormatAndKeepsItsAnswers) {
  const Picture rgb = TissuePicture(20, 16);
  qvxJpeg2000FileImage image = ImageOver(EncodeJ2k(PlanesOf(rgb), 8), kRgbScheme, {20, 16});
  qvxRawBufferImage bgr(image.GetPixelSize(), kDefaultPixelFormat);
  image.ConvertTo(bgr, qvxEmptyOptions());
  const uint8_t* p = rgb.At(7, 9);
  // The default format stores blue first, so the source's RGB samples appear reversed.
  EXPECT_EQ(PixelAt(bgr, 7, 9), (std::vector<uint32_t>{p[2], p[1], p[0]}));
  // Asked after a conversion to BGR: the answer describes the image, not the last destination.
  EXPECT_EQ(image.GetPixelFormat(),
            (qvxPixelFormat{8, 3, qvxPacking::kBits, 0, qvxChannelOrder::kOther}));
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kCompressionType, qvxEmptyOptions()).ToString(),
            "JPEG 2000");
  // A window of the tile, scaled from the whole decode.
  qvxRawBufferImage window({6, 4}, kRgb24PixelFormat);
  // The right and bottom edges are exclusive, so the region is 6 by 4 like the window and its
  // pixels are copied without resampling.
  image.ScaleFromROIToROI(window, {10, 8, 16, 12}, window.GetBounds(), qvxEmptyOptions());
  EXPECT_EQ(PictureOf(window), Crop(rgb, 10, 8, 6, 4));
}

TEST(Jpeg2000FileImageTest, ConvertsYCbCrAtFullAndHalfWidth) {
  // The odd width matters: at dx 2 the chroma planes have 17 columns, and the last one serves
  // column 32 alone.
  const Picture ycc = NoisePicture(33, 12);
  for (uint32_t dx : {1u, 2u}) {
    SCOPED_TRACE(dx);
    const Bytes bytes = EncodeJ2k(PlanesOf(ycc, {1, dx, dx}), 8);
    qvxJpeg2000FileImage image = ImageOver(bytes, kYCbCrScheme, {33, 12});
    // A difference of 1 allows for rounding that differs from the reference's doubles.
    EXPECT_LE(MaxDifference(Decode(image), YCbCrReference(DecodeJ2k(bytes))), 1);
  }
}

TEST(Jpeg2000FileImageTest, ReducesDeepSamplesWithTiesToEven) {
  // 12-bit samples are divided by 16: 8 -> 0 and 40 -> 2 (ties to even), 24 -> 2, 4095 -> 255.
  J2kPlane plane{4, 1, 1, 1, {8, 24, 40, 4095}};
  qvxJpeg2000FileImage image = ImageOver(EncodeJ2k({plane}, 12), kRgbScheme, {4, 1});
  const Picture out = Decode(image);
  // 4095 / 16 is 255.94 and would round to 256, so the result has to be limited to 255. Each grey
  // value appears three times.
  EXPECT_EQ(out.samples, (Bytes{0, 0, 0, 2, 2, 2, 2, 2, 2, 255, 255, 255}));
  // Below 8 bits samples are multiplied: 4-bit 15 -> 240.
  J2kPlane shallow{2, 1, 1, 1, {1, 15}};
  qvxJpeg2000FileImage small = ImageOver(EncodeJ2k({shallow}, 4), kRgbScheme, {2, 1});
  // The factor is 16, so the largest 4-bit sample gives 240 and is not stretched to 255.
  EXPECT_EQ(Decode(small).samples, (Bytes{16, 16, 16, 240, 240, 240}));
}

TEST(Jpeg2000FileImageTest, RefusesDamagedAndUnsupportedStreams) {
  const Picture rgb = TissuePicture(32, 32);
  const Bytes good = EncodeJ2k(PlanesOf(rgb), 8);
  qvxRawBufferImage out({32, 32}, kRgb24PixelFormat);
  // The image is made outside Failure, so only an error thrown by ConvertTo counts as the expected
  // refusal.
  auto failure = [&](const Bytes& bytes, uint32_t scheme, qvxSize size) {
    qvxJpeg2000FileImage image = ImageOver(bytes, scheme, size);
    return Failure([&] { image.ConvertTo(out, qvxEmptyOptions()); }).first;
  };
  EXPECT_EQ(failure(Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
                    kRgbScheme, {32, 32}),
            qvxImageErrorCode::kInvalidFile);
  // 30 bytes end inside the SIZ segment, so not even the image's dimensions are complete.
  EXPECT_EQ(failure(Bytes(good.begin(), good.begin() + 30), kRgbScheme, {32, 32}),
            qvxImageErrorCode::kInvalidFile);
  EXPECT_EQ(failure(Bytes(200, 0x42), kRgbScheme, {32, 32}), qvxImageErrorCode::kInvalidFile);
  EXPECT_EQ(failure(Bytes{}, kRgbScheme, {32, 32}), qvxImageErrorCode::kInvalidFile);
  // Beyond what the conversion shows: 1028.
  EXPECT_EQ(failure(good, kRgbScheme, {31, 32}), qvxImageErrorCode::kUnsupportedFile);
  Picture four = TissuePicture(16, 16);
  std::vector<J2kPlane> planes = PlanesOf(four);
  planes.push_back(planes[0]);
  EXPECT_EQ(failure(EncodeJ2k(planes, 8), kRgbScheme, {16, 16}),
            qvxImageErrorCode::kUnsupportedFile);
  // Half-width chroma is accepted under the YCbCr scheme but refused under this one.
  EXPECT_EQ(failure(EncodeJ2k(PlanesOf(four, {1, 2, 2}), 8), kRgbScheme, {16, 16}),
            qvxImageErrorCode::kUnsupportedFile);
  // Chroma halved in both directions is refused; only the horizontal halving of the earlier test
  // is supported.
  J2kPlane y{16, 16, 1, 1, std::vector<int32_t>(256, 100)};
  J2kPlane c{8, 8, 2, 2, std::vector<int32_t>(64, 128)};
  EXPECT_EQ(failure(EncodeJ2k({y, c, c}, 8), kYCbCrScheme, {16, 16}),
            qvxImageErrorCode::kUnsupportedFile);
}

TEST(Jpeg2000TileTest, DecodesItsBytesAndSharesItsGrid) {
  const Picture first = TissuePicture(16, 16, 3, 1);
  const Picture second = TissuePicture(16, 16, 3, 2);
  Bytes file(7, 0);  // tiles at an offset of the slide file
  const Bytes a = EncodeJ2k(PlanesOf(first), 8);
  const Bytes b = EncodeJ2k(PlanesOf(second), 8);
  file.insert(file.end(), a.begin(), a.end());
  file.insert(file.end(), b.begin(), b.end());
  // The regions hold a pointer to this file, so it is declared before the tiles and outlives them.
  MemoryFile slide("slide.svs", file);
  auto tile_a = qvxJpeg2000Tile::Create(std::make_unique<qvxFileRegion>(&slide, 7, a.size()),
                                        kRgbScheme, {16, 16}, nullptr);
  // The second region starts right behind the first stream. Passing tile_a makes the new tile
  // share its template.
  auto tile_b = qvxJpeg2000Tile::Create(
      std::make_unique<qvxFileRegion>(&slide, 7 + static_cast<int64_t>(a.size()), b.size()),
      kRgbScheme, {16, 16}, tile_a.get());
  EXPECT_EQ(tile_a->GetDataSize(), a.size());
  EXPECT_EQ(tile_b->GetPixelSize(), (qvxSize{16, 16}));
  // Unlike the whole-file image, a tile leaves the compression type unanswered.
  EXPECT_TRUE(tile_b->GetMetadata(qvxImageKey::kCompressionType, qvxEmptyOptions()).IsEmpty());
  EXPECT_EQ(Decode(*tile_a), first);
  EXPECT_EQ(Decode(*tile_b), second);
  qvxRawBufferImage half({8, 8}, kRgb24PixelFormat);
  tile_b->ScaleFromROIToROI(half, {0, 0, 16, 16}, half.GetBounds(), qvxEmptyOptions());
  EXPECT_LE(MaxDifference(PictureOf(half), Shrink(second, 2)), 2);
  // Set through one tile and read through the other, which proves that both use one template
  // object and not equal copies.
  tile_a->SetWavelength(520);
  EXPECT_EQ(tile_b->GetTemplate()->wavelength.load(), 520);
}

}  // namespace
