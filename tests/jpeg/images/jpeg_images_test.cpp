/*
 * Checks the JPEG image classes against a reference codec. Streams are built in memory, read
 * through an image class, and compared with what DecodeJpegFixture or a second image makes of the
 * same bytes. Most checks pass through Decode, which scales a region into an RGB canvas and copies
 * that into a Picture. Lossy comparisons get a PSNR floor or a largest difference; exact equality
 * is asked where both sides decode the same data by the same decoder. The error tests pair a
 * numeric code with its message.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/error_matchers.h"
#include "foundation/io/file_region.h"
#include "image/image_factory.h"
#include "image/property_keys.h"
#include "jpeg/images/jpeg_buffer_image.h"
#include "jpeg/images/jpeg_file_image.h"
#include "jpeg/indexed/jpeg_fixtures.h"
#include "jpeg/indexed/jpeg_index.h"
#include "support/jpeg_fixture.h"
#include "support/memory_file.h"

namespace {

using jpeg_fixtures::ToPicture;

// Copies row by row, because the image's row pitch need not equal the picture's stride. Everything
// but one channel is labelled RGB, so callers pass one or three channels.
qvxRawBufferImage FromPicture(const Picture& picture) {
  qvxRawBufferImage image({picture.width, picture.height},
                          {8, static_cast<uint32_t>(picture.channels), qvxPacking::kWholeBytes, 0,
                           picture.channels == 1 ? qvxChannelOrder::kGrey : qvxChannelOrder::kRgb});
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image.GetPixelAddress({0, y}), picture.At(0, y), picture.Stride());
  }
  return image;
}

// The ratio of source to width and height sets the reduction: a 400 x 240 source into 200 x 120
// asks for half size, and equal sizes ask for the pixels unscaled.
Picture Decode(qvxImage& image, qvxRect source, int width, int height) {
  qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(width, height);
  image.ScaleFromROIToROI(canvas, source, canvas.GetBounds(), qvxEmptyOptions());
  return ToPicture(canvas);
}

Bytes BufferBytes(const qvxJpegBufferImage& image) {
  return Bytes(image.GetBuffer().Bytes().begin(), image.GetBuffer().Bytes().end());
}

TEST(JpegBufferImage, EncodesPixelsThatTheReferenceDecodes) {
  for (int channels : {1, 3}) {
    // Neither side is a multiple of 8 (301 = 37 * 8 + 5, 157 = 19 * 8 + 5), so the last block
    // column and row are only partly filled by the picture.
    const Picture source = TissuePicture(301, 157, channels, 5);
    qvxRawBufferImage pixels = FromPicture(source);
    qvxJpegBufferImage jpeg(pixels, qvxEmptyOptions());
    EXPECT_EQ(jpeg.GetPixelSize(), (qvxSize{301, 157}));
    EXPECT_EQ(jpeg.GetNoChannels(), channels);
    const Picture decoded = DecodeJpegFixture(BufferBytes(jpeg));
    // This floor has to absorb the encoding loss. The comparison further down sets two decodes of
    // the same bytes side by side and can be much tighter.
    EXPECT_GE(Psnr(decoded, source), 30.0) << channels;
    // And our own decode of it agrees with the reference's.
    qvxRawBufferImage back;
    jpeg.ConvertTo(back, qvxEmptyOptions());
    // The format of the converted image is left to ConvertTo, so it is pasted into a canvas of
    // known layout before its samples are compared.
    qvxRawBufferImage canvas({301, 157},
                             {8, static_cast<uint32_t>(channels), qvxPacking::kWholeBytes, 0,
                              channels == 1 ? qvxChannelOrder::kGrey : qvxChannelOrder::kRgb});
    canvas.Paste(back, qvxEmptyOptions());
    EXPECT_LE(MaxDifference(ToPicture(canvas), decoded), 4) << channels;
  }
}

TEST(JpegFileImage, ReadsThroughItsFileAtEveryReduction) {
  const Picture source = TissuePicture(400, 240, 3, 9);
  const Bytes stream = EncodeJpegFixture(source);
  qvxJpegFileImage image(std::make_unique<MemoryFile>(stream));
  image.ReadHeader();
  EXPECT_EQ(image.GetPixelSize(), (qvxSize{400, 240}));
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kCompressionType, qvxEmptyOptions()).ToString(), "JPEG");
  const Picture whole = Decode(image, image.GetBounds(), 400, 240);
  // Both pictures come from the same stream, so no encoding loss enters and the floor can be high.
  EXPECT_GE(Psnr(whole, DecodeJpegFixture(stream)), 46.0);
  // 400 to 200, 100 and 50: reductions 2, 4 and 8, each straight into the destination.
  for (int side : {200, 100, 50}) {
    const Picture reduced = Decode(image, image.GetBounds(), side, side * 240 / 400);
    // Dividing 400 by side gives the shrink factor 2, 4 or 8, and the matching heights are 120, 60
    // and 30.
    EXPECT_GE(Psnr(reduced, Crop(Shrink(whole, 400 / side), 0, 0, side, side * 240 / 400)), 25.0)
        << side;
  }
  EXPECT_QVX_ERROR(image.GetZdcIOType(3), 8, "qvxJpegFileImage::GetZdcIOType");
}

TEST(JpegFileImage, TinyRectanglesAtFullSizeKeepTheirPixels) {
  const Picture source = TissuePicture(96, 64, 3, 7);
  qvxJpegFileImage image(std::make_unique<MemoryFile>(EncodeJpegFixture(source)));
  image.ReadHeader();
  const Picture whole = Decode(image, image.GetBounds(), 96, 64);
  // Sides of one and two pixels, where a reduction would hand back block averages.
  for (const qvxRect rect : {qvxRect{0, 0, 1, 1}, qvxRect{37, 21, 38, 22}, qvxRect{13, 9, 15, 11},
                             qvxRect{50, 3, 51, 5}, qvxRect{70, 40, 72, 41}}) {
    // Right and bottom are exclusive, so {50, 3, 51, 5} is one pixel wide and two high. The
    // destination has the same size, which makes this a one-to-one read that must match the whole
    // decode exactly.
    const int width = static_cast<int>(rect.Width());
    const int height = static_cast<int>(rect.Height());
    EXPECT_EQ(Decode(image, rect, width, height).samples,
              Crop(whole, rect.left, rect.top, width, height).samples)
        << rect.left << "," << rect.top << " " << width << "x" << height;
  }
  // Two by two into one pixel is their mean, not that of the block around them.
  const Picture mean = Decode(image, {38, 22, 40, 24}, 1, 1);
  // The pixels 38 to 39 by 22 to 23 fill the lower right corner of the 8 x 8 block that starts at
  // (32, 16), so an average over that block would generally give another value.
  EXPECT_LE(MaxDifference(mean, Shrink(Crop(whole, 38, 22, 2, 2), 2)), 2);
}

TEST(JpegFileImage, ARestartIndexGivenByItsCreatorDecodesTheSamePixels) {
  // A row of 400 pixels holds 25 MCUs of 16, which 3 does not divide: the second MCU row starts at
  // MCU 25, one past the interval that begins at 24. Rows therefore also start inside intervals.
  const Bytes stream = EncodeJpegFixture(TissuePicture(400, 240, 3, 4), {.restart_mcus = 3});
  qvxJpegFileImage plain(std::make_unique<MemoryFile>(stream));
  qvxJpegFileImage indexed(std::make_unique<MemoryFile>(stream));
  // The index works on the image's own file, so the image must exist first; SetIndex then takes
  // over ownership of the index.
  indexed.SetIndex(std::make_unique<qvxRstMarkerIndex>(
      indexed.GetFile(),
      std::make_unique<MemoryFile>(jpeg_fixtures::LowWords(FindRestartOffsets(stream))), nullptr,
      0));
  // The second region starts off the MCU grid (130 = 8 * 16 + 2, 70 = 4 * 16 + 6), so its first
  // MCUs are used only in part.
  for (const qvxRect source : {qvxRect{0, 0, 400, 240}, qvxRect{130, 70, 330, 190}}) {
    for (int reduction : {1, 2}) {
      const int width = source.Width() / reduction;
      const int height = source.Height() / reduction;
      EXPECT_EQ(Decode(indexed, source, width, height).samples,
                Decode(plain, source, width, height).samples)
          << source.left << " at 1/" << reduction;
    }
  }
}

TEST(JpegFileImage, StreamsWithSharedTablesCopyComplete) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(64, 48, 3, 2));
  // Cut the stream into its tables (SOI, DQT, DHT, EOI) and an abbreviated stream.
  Bytes tables{0xFF, 0xD8};
  Bytes abbreviated{0xFF, 0xD8};
  // Starts behind the two SOI bytes, which both outputs already have.
  size_t p = 2;
  while (p < stream.size()) {
    const uint8_t code = stream[p + 1];
    // The length is big-endian and counts its own two bytes but not the marker, so a segment takes
    // 2 + length bytes in the stream.
    const size_t length = size_t{stream[p + 2]} << 8 | stream[p + 3];
    Bytes& into = code == 0xDB || code == 0xC4 ? tables : abbreviated;
    // The entropy-coded data after the scan header has no length field, so the walk stops here and
    // the rest goes over in one piece, EOI included.
    if (code == 0xDA) {
      abbreviated.insert(abbreviated.end(), stream.begin() + static_cast<long>(p), stream.end());
      break;
    }
    into.insert(into.end(), stream.begin() + static_cast<long>(p),
                stream.begin() + static_cast<long>(p + 2 + length));
    p += 2 + length;
  }
  tables.insert(tables.end(), {0xFF, 0xD9});
  auto shared = std::make_shared<qvxJpegTables>();
  shared->stream.Assign(tables.data(), static_cast<uint32_t>(tables.size()), "tables");
  // The abbreviated stream cannot be decoded alone; the info hands the image the shared tables
  // along with its size and colour.
  qvxJpegInfo info;
  info.width = 64;
  info.height = 48;
  info.tables = shared;
  info.colour = ZdcColor::kYCbCr;
  qvxJpegFileImage tile(std::make_unique<MemoryFile>(abbreviated), info);
  const Picture expected = DecodeJpegFixture(stream);
  EXPECT_GE(Psnr(Decode(tile, tile.GetBounds(), 64, 48), expected), 46.0);
  qvxJpegBufferImage copy;
  copy.Paste(tile, qvxEmptyOptions());
  // The reference sees only the copy's bytes, so the tables must have been put back into them.
  // Exact equality also speaks against a second lossy encoding.
  EXPECT_EQ(DecodeJpegFixture(BufferBytes(copy)), expected);
}

TEST(JpegFileImage, PastingAJpegFileImageWritesTheFile) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(40, 24, 3, 4));
  qvxJpegFileImage source(std::make_unique<MemoryFile>(stream));
  auto target_file = std::make_unique<MemoryFile>(Bytes{});
  // Taken before the move, as the target owns the file afterwards; the pointer is good for as long
  // as the target lives.
  MemoryFile* target_bytes = target_file.get();
  qvxJpegFileImage target(std::move(target_file));
  source.ConvertTo(target, qvxEmptyOptions());
  // Equal bytes, not just equal pixels: the stream is carried over without being encoded again.
  EXPECT_EQ(target_bytes->Contents(), stream);
  EXPECT_EQ(target.GetPixelSize(), (qvxSize{40, 24}));
}

TEST(JpegFileImage, TheFactoryOpensJpegFiles) {
  const std::string path = testing::TempDir() + "qvx_factory_test.jpg";
  const Picture source = TissuePicture(50, 30, 3, 6);
  qvxRawBufferImage pixels = FromPicture(source);
  pixels.SaveJpeg(path, qvxEmptyOptions());
  std::unique_ptr<qvxImage> image = OpenImageFromPath(qvxFilename(path), true);
  // Must stop the test on failure, since the pointer is dereferenced next.
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetClassName(), "qvxJpegFileImage");
  EXPECT_EQ(image->GetPixelSize(), (qvxSize{50, 30}));
  EXPECT_GE(Psnr(Decode(*image, image->GetBounds(), 50, 30), source), 30.0);
  std::remove(path.c_str());
}

// Where the entropy-coded data of the stream's first scan begins.
size_t FirstScanData(const Bytes& stream) {
  // Skips SOI, then steps from segment to segment. The stream must contain a scan header, as
  // finding one is the only way out of the loop.
  size_t p = 2;
  for (;;) {
    const size_t length = size_t{stream[p + 2]} << 8 | stream[p + 3];
    if (stream[p + 1] == 0xDA) return p + 2 + length;
    p += 2 + length;
  }
}

// Opening decodes the first pixel: a file cut right after its scan header fails there; one cut
// later opens, and regions past the cut fail. Data that ends early is the file's error, however
// the stream is read: through the file as it goes, or whole from a tile's region.
TEST(JpegFileImage, AStreamCutBeforeItsDataFailsAtOpen) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(96, 64, 3, 3));
  const size_t data = FirstScanData(stream);
  const char* kFileError = "qvxJpegFileImage::DecodeJpeg(zdcRead) generated a 'File error' error";
  const Bytes bare(stream.begin(), stream.begin() + static_cast<long>(data));
  EXPECT_QVX_ERROR(qvxOpenJpegFile(std::make_unique<MemoryFile>(bare)), 1025, kFileError);

  // The 400 bytes must cover the first MCU yet end before the last MCU row, rows 48 to 63; the two
  // reads below depend on both.
  const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(data + 400));
  std::unique_ptr<qvxImage> image = qvxOpenJpegFile(std::make_unique<MemoryFile>(cut));
  std::unique_ptr<qvxImage> whole = qvxOpenJpegFile(std::make_unique<MemoryFile>(stream));
  EXPECT_EQ(Decode(*image, {0, 0, 16, 16}, 16, 16), Decode(*whole, {0, 0, 16, 16}, 16, 16));
  EXPECT_QVX_ERROR(Decode(*image, {0, 48, 96, 64}, 96, 16), 1025, kFileError);

  // The region keeps a pointer to this file, so it is declared before the tile and outlives it.
  MemoryFile container(cut);
  qvxJpegInfo info;
  info.width = 96;
  info.height = 64;
  qvxJpegFileImage tile(std::make_unique<qvxFileRegion>(&container, 0, cut.size()), info);
  EXPECT_QVX_ERROR(Decode(tile, {0, 48, 96, 64}, 96, 16), 1025, kFileError);
}

// CMYK and YCCK files (libjpeg-turbo's, with its Adobe segment) read as RGB: the light through
// each ink and the black one.
TEST(JpegFileImage, CmykFilesReadAsLight) {
  Picture inks(83, 51, 4);
  const Picture tissue = TissuePicture(83, 51, 4, 7);
  for (int y = 0; y < 51; ++y) {
    for (int x = 0; x < 83; ++x) {
      std::copy_n(tissue.At(x, y), 3, inks.At(x, y));
      // The black ramp reaches 3 * 82 = 246 at the last column, so it never wraps.
      inks.At(x, y)[3] = static_cast<uint8_t>(3 * x);
    }
  }
  for (const bool ycck : {false, true}) {
    const Bytes stream = EncodeJpegFixture(inks, {.ycck = ycck});
    std::unique_ptr<qvxImage> image = qvxOpenJpegFile(std::make_unique<MemoryFile>(stream));
    EXPECT_EQ(image->GetNoChannels(), 3);
    const Picture reference = DecodeJpegFixture(stream);
    Picture expected(83, 51, 3);
    for (int y = 0; y < 51; ++y) {
      for (int x = 0; x < 83; ++x) {
        // Adobe's samples are inverted: 255 is no ink.
        const uint8_t* in = reference.At(x, y);
        for (int c = 0; c < 3; ++c) {
          // Adding 127 rounds to nearest: samples 200 and 128 give (25600 + 127) / 255 = 100.
          expected.At(x, y)[c] = static_cast<uint8_t>((in[c] * in[3] + 127) / 255);
        }
      }
    }
    const Picture whole = Decode(*image, image->GetBounds(), 83, 51);
    EXPECT_LE(MaxDifference(whole, expected), 2) << ycck;
    EXPECT_EQ(Decode(*image, {17, 9, 70, 44}, 53, 35), Crop(whole, 17, 9, 53, 35)) << ycck;
  }
}

TEST(JpegImage, ChecksItsCasts) {
  qvxRawBufferImage raw(4, 4);
  EXPECT_QVX_ERROR(AsJpegBufferImage(raw), 1031,
                   "attempt to cast between qvxRawBufferImage and qvxJpegBufferImage");
  EXPECT_QVX_ERROR(AsJpegFileImage(raw), 1031,
                   "attempt to cast between qvxRawBufferImage and qvxJpegFileImage");

  // A JPEG image of the other kind is refused as well, and each kind casts to itself.
  qvxJpegBufferImage buffer(raw, qvxEmptyOptions());
  qvxJpegFileImage file(std::make_unique<MemoryFile>(BufferBytes(buffer)));
  EXPECT_QVX_ERROR(AsJpegFileImage(buffer), 1031,
                   "attempt to cast between qvxJpegBufferImage and qvxJpegFileImage");
  EXPECT_QVX_ERROR(AsJpegBufferImage(file), 1031,
                   "attempt to cast between qvxJpegFileImage and qvxJpegBufferImage");
  // Casting through the base reference makes the check depend on the object's real type; the equal
  // address shows that the same object comes back.
  qvxImage& image = file;
  EXPECT_EQ(&AsJpegFileImage(image), &file);
  EXPECT_EQ(&AsJpegBufferImage(buffer), &buffer);
}

}  // namespace
