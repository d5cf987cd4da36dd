// The codec's less travelled paths: colour pairs, four components, packed 4:2:2, smooth
// up-sampling, interrupts, coefficient planes, thumbnails, bottom-up buffers, byte sources,
// files by name, comments and shared tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "jpeg/zdc/codec.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"

namespace {

// A record over a stream in memory and an image buffer of the given shape.
struct Reader {
  // The record keeps a pointer into `stream`, so the bytes must outlive the reader. The cast is
  // there because the record's buffer field is not const, as writes use it too.
  explicit Reader(const Bytes& stream) {
    zdcInit(properties);
    properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
    properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  }
  ~Reader() { zdcFree(properties); }
  // Describes the image afresh on each call but leaves the other fields alone, so options such as
  // `smooth_upsampling`, `row_mode` or `resume_scan` are set on `properties` beforehand, and one
  // reader can be called repeatedly to go on with a scan or reuse its tables. The height is taken
  // from the picture, hence positive; a bottom-up read has to fill the record by hand.
  int32_t Read(Picture& picture, ZdcColor colour, ZdcIOType type = ZdcIOType::kReadMemory) {
    properties.image_buffer = picture.samples.data();
    properties.image_width = picture.width;
    properties.image_height = picture.height;
    properties.image_channels = picture.channels;
    properties.image_color = colour;
    return zdcRead(properties, type);
  }
  JPEG_PROPERTIES properties;
};

// One record for writing. A test sets its special options on `properties` first, and Write then
// fills in the buffers, sizes and colours around them.
struct Writer {
  Writer() { zdcInit(properties); }
  ~Writer() { zdcFree(properties); }
  // Writes `picture` (of `colour`) as a stream of `stream_colour`.
  Bytes Write(const Picture& picture, ZdcColor colour, ZdcColor stream_colour, uint32_t channels,
              uint32_t sampling, int32_t* status_out = nullptr) {
    // Eight bytes per pixel plus 8192 for the headers: a picture of 40 x 32 gets 10240 + 8192 =
    // 18432 bytes. This size goes in as the capacity, and the codec replaces it with the length
    // written.
    Bytes stream(static_cast<size_t>(picture.width) * picture.height * 8 + 8192);
    properties.image_buffer = const_cast<uint8_t*>(picture.samples.data());
    properties.image_width = picture.width;
    // A height set beforehand is kept, which is how a test asks for bottom-up rows with -30. Zero
    // counts as unset. Once filled, the height also stays for later calls on the same writer.
    properties.image_height =
        properties.image_height == 0 ? picture.height : properties.image_height;
    properties.image_channels = picture.channels;
    properties.image_color = colour;
    properties.jpeg_buffer = stream.data();
    properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
    properties.jpeg_width = static_cast<uint32_t>(picture.width);
    properties.jpeg_height = static_cast<uint32_t>(picture.height);
    properties.jpeg_channels = channels;
    properties.jpeg_color = stream_colour;
    properties.jpeg_subsampling = sampling;
    // Overwrites whatever the caller put in `properties.quality`, so a test changes the `quality`
    // member instead.
    properties.quality = quality;
    const int32_t status = zdcWrite(properties, ZdcIOType::kWriteMemory);
    if (status_out != nullptr) *status_out = status;
    EXPECT_EQ(status, 0) << zdcGetErrorText(status);
    // A failed write gives an empty stream. The expectation above has then already marked the test
    // as failed, without ending it.
    stream.resize(status == 0 ? properties.jpeg_buffer_size : 0);
    return stream;
  }
  JPEG_PROPERTIES properties;
  uint32_t quality = 95;
};

// Swaps the first and third channel of each pixel, so the picture needs at least three channels.
// Applied twice it gives the original back.
Picture Reversed(const Picture& picture) {
  Picture out = picture;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) std::swap(out.At(x, y)[0], out.At(x, y)[2]);
  }
  return out;
}

// Row y is taken from row height - 1 - y of the untouched source: with 30 rows, row 0 comes from
// row 29. Copying within one picture would overwrite rows still to be read.
Picture Flipped(const Picture& picture) {
  Picture out = picture;
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(picture.At(0, picture.height - 1 - y), picture.Stride(), out.At(0, y));
  }
  return out;
}

// Uses the fixture's default settings. The tests count on these giving 2x2 luma sampling, so that
// an MCU covers 16 x 16 pixels and a read reports sampling code 1.
Bytes Tissue420(int width = 96, int height = 64) {
  return EncodeJpegFixture(TissuePicture(width, height, 3, 2));
}

// The RGB read serves as the reference for the other layouts. Each read has a temporary reader of
// its own, freed at the end of its statement, so no state passes from one to the next.
TEST(ColourPairs, OneStreamIntoEveryBufferItSuits) {
  const Bytes stream = Tissue420();
  Picture rgb(96, 64, 3);
  ASSERT_EQ(Reader(stream).Read(rgb, ZdcColor::kRgb), 0);
  Picture bgr(96, 64, 3);
  ASSERT_EQ(Reader(stream).Read(bgr, ZdcColor::kBgr), 0);
  EXPECT_EQ(bgr, Reversed(rgb));
  Picture rgbx(96, 64, 4);
  // A three-component stream read into a four-byte CMYK buffer leaves RGB in the first three bytes
  // and fills the fourth with 255; the loop checks this along row 5.
  ASSERT_EQ(Reader(stream).Read(rgbx, ZdcColor::kCmyk), 0);
  for (int x = 0; x < 96; ++x) {
    EXPECT_TRUE(std::equal(rgb.At(x, 5), rgb.At(x, 5) + 3, rgbx.At(x, 5)));
    EXPECT_EQ(rgbx.At(x, 5)[3], 255);
  }
  Picture grey(96, 64, 1);
  ASSERT_EQ(Reader(stream).Read(grey, ZdcColor::kGrey), 0);
  Picture four(96, 64, 4);
  EXPECT_EQ(Reader(stream).Read(four, ZdcColor::kRgb), -8) << "no converter for RGB of 4 bytes";
  Picture packed(96, 64, 2);
  EXPECT_EQ(Reader(stream).Read(packed, ZdcColor::kYCbCr), -8) << "packed output needs 4:2:2";

  // A grey stream repeats into colour buffers.
  const Bytes grey_stream = EncodeJpegFixture(TissuePicture(40, 24, 1, 3));
  Picture grey_out(40, 24, 1);
  ASSERT_EQ(Reader(grey_stream).Read(grey_out, ZdcColor::kGrey), 0);
  Picture grey_cmyk(40, 24, 4);
  ASSERT_EQ(Reader(grey_stream).Read(grey_cmyk, ZdcColor::kCmyk), 0);
  EXPECT_EQ(grey_cmyk.At(7, 9)[0], grey_out.At(7, 9)[0]);
  EXPECT_EQ(grey_cmyk.At(7, 9)[2], grey_out.At(7, 9)[0]);
  EXPECT_EQ(grey_cmyk.At(7, 9)[3], 255);
}

// With RGB on both sides and sampling 0, no channel is mixed with another or reduced, so the loss
// left is that of the DCT coding. The BGR read must match exactly, since it differs from the RGB
// one in byte order alone.
TEST(ColourPairs, RgbStreamsKeepTheirChannels) {
  const Picture source = TissuePicture(48, 40, 3, 8);
  Writer writer;
  const Bytes stream = writer.Write(source, ZdcColor::kRgb, ZdcColor::kRgb, 3, 0);
  Reader reader(stream);
  Picture rgb(48, 40, 3);
  ASSERT_EQ(reader.Read(rgb, ZdcColor::kRgb), 0);
  EXPECT_EQ(reader.properties.jpeg_color, ZdcColor::kRgb) << "Adobe segment with transform 0";
  EXPECT_GE(Psnr(rgb, source), 38.0);
  Picture bgr(48, 40, 3);
  ASSERT_EQ(Reader(stream).Read(bgr, ZdcColor::kBgr), 0);
  EXPECT_EQ(bgr, Reversed(rgb));
}

TEST(FourComponents, CmykAndYcckRoundTrip) {
  Picture cmyk(40, 32, 4);
  const Picture tissue = TissuePicture(40, 32, 3, 6);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 40; ++x) {
      std::copy_n(tissue.At(x, y), 3, cmyk.At(x, y));
      // A ramp unlike the other three channels, so that a mix-up with one of them lowers the PSNR.
      // The largest value is 39 * 6 = 234, which still fits a byte.
      cmyk.At(x, y)[3] = static_cast<uint8_t>(x * 6);
    }
  }
  // Sampling 0 keeps all four components at full size. Code 3 stores the first and fourth at 2x2
  // and code 4 at 2x1, against 1x1 for the two in between.
  for (auto [colour, sampling] : {std::pair{ZdcColor::kCmyk, 0u},
                                  {ZdcColor::kYcck, 0u},
                                  {ZdcColor::kYcck, 3u},
                                  {ZdcColor::kYcck, 4u}}) {
    Writer writer;
    const Bytes stream = writer.Write(cmyk, ZdcColor::kCmyk, colour, 4, sampling);
    Reader reader(stream);
    Picture out(40, 32, 4);
    ASSERT_EQ(reader.Read(out, ZdcColor::kCmyk), 0);
    EXPECT_EQ(reader.properties.jpeg_color, colour);
    EXPECT_GE(Psnr(out, cmyk), 33.0) << static_cast<int>(colour) << " sampling " << sampling;
  }
}

TEST(Packed422, WritesAndReadsYcbycr) {
  // Y0 Cb Y1 Cr for each pair of pixels.
  Picture packed(64, 16, 2);
  const Picture tissue = TissuePicture(64, 16, 1, 4);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 64; ++x) {
      packed.At(x, y)[0] = tissue.At(x, y)[0];
      // Even pixels carry Cb and odd ones Cr. Cb rises from 100 to 115 down the rows while Cr
      // falls from 150 to 135, so exchanging the two would show in the PSNR.
      packed.At(x, y)[1] = static_cast<uint8_t>((x & 1) == 0 ? 100 + y : 150 - y);
    }
  }
  Writer writer;
  // Marks the image as packed 4:2:2. Write does not touch this field, so it can be set ahead of
  // the call.
  writer.properties.image_subsampling = 2;
  const Bytes stream = writer.Write(packed, ZdcColor::kYCbCr, ZdcColor::kYCbCr, 3, 2);
  Reader reader(stream);
  // Still the value from zdcInit, as nothing has been read yet. The 2 expected after the read
  // therefore comes from the stream.
  EXPECT_EQ(reader.properties.jpeg_subsampling, 1u);
  Picture out(64, 16, 2);
  ASSERT_EQ(reader.Read(out, ZdcColor::kYCbCr), 0);
  EXPECT_EQ(reader.properties.jpeg_subsampling, 2u);
  EXPECT_GE(Psnr(out, packed), 38.0);
}

// Covers 2x1 and 2x2 luma against the reference decoder's own smooth filter. A size of 101 x 67 is
// no multiple of the MCU, so partly filled MCUs at the right and bottom edges are tested as well.
TEST(SmoothUpsampling, FollowsTheTriangleFilter) {
  for (int v : {1, 2}) {
    JpegFixtureSettings settings;
    settings.luma_v = v;
    const Bytes stream = EncodeJpegFixture(TissuePicture(101, 67, 3, 9), settings);
    const Picture expected = DecodeJpegFixture(stream, {.fancy_upsampling = true});
    Reader reader(stream);
    reader.properties.smooth_upsampling = 1;
    Picture ours(101, 67, 3);
    ASSERT_EQ(reader.Read(ours, ZdcColor::kRgb), 0);
    const int difference = MaxDifference(ours, expected);
    std::printf("smooth 2x%d: max difference %d, PSNR %.1f dB\n", v, difference,
                Psnr(ours, expected));
    // The two limits catch different errors: the maximum finds a single bad sample, the PSNR a
    // small error spread widely. 46 dB allows a mean squared error of about 1.6.
    EXPECT_LE(difference, 4);
    EXPECT_GE(Psnr(ours, expected), 46.0);
  }
}

// Row mode converts after up-sampling with the byte formula; the packed 4:2:2 output holds the very
// bytes it converts.
TEST(RowMode, ConvertsTheUpsampledBytes) {
  // Tissue above, and neutral grey below, where the two formulas round apart.
  Picture source = TissuePicture(70, 24, 3, 5);
  for (int y = 16; y < 24; ++y) {
    for (int x = 0; x < 70; ++x) std::fill_n(source.At(x, y), 3, static_cast<uint8_t>(60 + x));
  }
  const Bytes stream = EncodeJpegFixture(source, {.quality = 90, .luma_h = 2, .luma_v = 1});
  Picture packed(70, 24, 2);
  ASSERT_EQ(Reader(stream).Read(packed, ZdcColor::kYCbCr), 0);
  Reader reader(stream);
  // Selects conversion by whole rows after up-sampling. The packed read of the same stream
  // supplies the Y, Cb and Cr bytes from which the loop works out the expected pixels.
  reader.properties.row_mode = 1;
  Picture rows(70, 24, 3);
  ASSERT_EQ(reader.Read(rows, ZdcColor::kRgb), 0);
  auto clamp = [](int value) { return std::clamp(value, 0, 255); };
  int wrong = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 70; ++x) {
      // Both pixels of a pair share their chroma: for x = 5 the pair starts at 4, with Cb in pixel
      // 4 and Cr in pixel 5. The fallback to Cb would matter only for an odd width; here pair + 1
      // reaches 69 at most.
      const int pair = x & ~1;
      const int luma = packed.At(x, y)[0];
      const int cb = packed.At(pair, y)[1];
      const int cr = pair + 1 < 70 ? packed.At(pair + 1, y)[1] : cb;
      const uint8_t* pixel = rows.At(x, y);
      // Fixed-point conversion with 16 fraction bits, where 91881 / 65536 is 1.402. The shift
      // rounds down, which shows at neutral chroma: with Cb = Cr = 128 the red term is -60 >> 16 =
      // -1, the green one -72 >> 16 = -1 and the blue one 27 >> 16 = 0. A luma of 100 thus gives
      // 99, 99, 100.
      wrong += pixel[0] != clamp(luma + ((91881 * cr - 11760828) >> 16));
      wrong += pixel[1] != clamp(luma + ((-46802 * cr - 22554 * cb + 8877496) >> 16));
      wrong += pixel[2] != clamp(luma + ((116130 * cb - 14864613) >> 16));
    }
  }
  EXPECT_EQ(wrong, 0);
  // The same read without row mode. It must stay within 2 of the row result yet not equal it;
  // equality would mean that the flag made no difference.
  Picture kit(70, 24, 3);
  ASSERT_EQ(Reader(stream).Read(kit, ZdcColor::kRgb), 0);
  EXPECT_LE(MaxDifference(kit, rows), 2);
  EXPECT_NE(kit, rows) << "the per-MCU conversion rounds otherwise";

  // Filled by hand, because Writer::Write expects status 0 and this call must be refused.
  JPEG_PROPERTIES write;
  zdcInit(write);
  Bytes out(4096);
  ZdcCoefficientPlanes planes;
  write.coefficient_source = &planes;
  write.row_mode = 1;
  write.jpeg_buffer = out.data();
  write.jpeg_buffer_size = 4096;
  write.jpeg_width = write.jpeg_height = 16;
  EXPECT_EQ(zdcWrite(write, ZdcIOType::kWriteMemory), -8) << "row mode takes no coefficient source";
  zdcFree(write);
}

// At 1x1 sampling a picture of 24 x 16 has 3 x 2 MCUs of 8 x 8. The read stops after each of the
// first five and returns 0 with the sixth, so five stops are listed.
TEST(Interrupts, StopAfterEveryMcuAndResume) {
  const Bytes stream =
      EncodeJpegFixture(TissuePicture(24, 16, 3, 1), {.quality = 90, .luma_h = 1, .luma_v = 1});
  Picture whole(24, 16, 3);
  ASSERT_EQ(Reader(stream).Read(whole, ZdcColor::kRgb), 0);
  Reader reader(stream);
  Picture parts(24, 16, 3);
  std::vector<std::pair<int, int>> stops;
  int32_t status;
  // Each stop clears the flag; set again, it stops the next call after its MCU.
  auto next = [&] {
    reader.properties.resume_scan = 1;
    // Passing the same `parts` each time matters: the kept scan goes on only into the same pixels,
    // and another buffer would start it afresh.
    return status = reader.Read(parts, ZdcColor::kRgb);
  };
  while (next() == 1) {
    stops.emplace_back(reader.properties.roi.left, reader.properties.roi.top);
    // The left and top of the region count MCUs while the right edge is in pixels: for MCU column
    // 2 the right edge is 24.
    EXPECT_EQ(reader.properties.roi.right, 8 * (reader.properties.roi.left + 1));
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(stops, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(parts, whole);
}

// Takes the quantised coefficients out of one stream and codes them into another. With equal
// coefficients and equal quantisation tables the two decode to identical pixels, so the final
// comparison is exact and not a PSNR limit.
TEST(CoefficientPlanes, CarryBlocksThroughUnchanged) {
  const Bytes stream = Tissue420(64, 48);
  Reader reader(stream);
  Picture probe(1, 1, 3);
  ASSERT_EQ(reader.Read(probe, ZdcColor::kRgb, ZdcIOType::kReadParamsMemory), 0);
  // 4:2:0 over 4 x 3 MCUs: luma planes of 64 x 48 values, chroma of 32 x 24.
  std::vector<int16_t> luma(64 * 48), blue(32 * 24), red(32 * 24);
  ZdcCoefficientPlanes planes;
  // One plane per component, in stream order; the fourth stays null as the stream has three. The
  // vectors own the memory and must live until the write below is done.
  planes.planes = {luma.data(), blue.data(), red.data(), nullptr};
  reader.properties.coefficient_planes = &planes;
  Picture ignored(64, 48, 3);
  ASSERT_EQ(reader.Read(ignored, ZdcColor::kRgb), 0);
  // The vectors start as zeros, so a nonzero first value shows that the read filled them.
  EXPECT_NE(luma[0], 0);

  // Coding the same coefficients with the same tables gives the same pixels.
  Writer writer;
  writer.properties.coefficient_source = &planes;
  std::array<uint8_t, 64> luma_table{};
  std::array<uint8_t, 64> chroma_table{};
  // The reference wrote quality 90 tables; read them back from the stream.
  for (size_t i = 0, table = 0; i + 69 < stream.size() && table < 2; ++i) {
    if (stream[i] == 0xFF && stream[i + 1] == 0xDB) {
      std::copy_n(stream.begin() + static_cast<long>(i + 5), 64,
                  (table == 0 ? luma_table : chroma_table).begin());
      ++table;
    }
  }
  writer.properties.use_given_quant_tables = 1;
  // Each entry pairs a table identifier with a pointer into the local arrays, which must stay
  // alive through the write.
  writer.properties.given_quant_tables[0] = {0, luma_table.data()};
  writer.properties.given_quant_tables[1] = {1, chroma_table.data()};
  writer.quality = 0;
  // Only its size and layout are used: the pixels of the result come from the planes, as the
  // comparison with `original` shows.
  Picture unused(64, 48, 3);
  const Bytes copy = writer.Write(unused, ZdcColor::kRgb, ZdcColor::kYCbCr, 3, 1);
  Picture original(64, 48, 3);
  Picture copied(64, 48, 3);
  ASSERT_EQ(Reader(stream).Read(original, ZdcColor::kRgb), 0);
  ASSERT_EQ(Reader(copy).Read(copied, ZdcColor::kRgb), 0);
  EXPECT_EQ(copied, original);
}

TEST(Thumbnails, JfifThumbnailIsRead) {
  Bytes stream = Tissue420(32, 16);
  // Replace the JFIF segment by one holding a 2 x 1 RGB thumbnail.
  const Bytes app0 = {0xFF, 0xE0, 0x00, 0x16, 'J', 'F', 'I', 'F', 0,  1,  1,  0,
                      0,    1,    0,    1,    2,   1,   10,  20,  30, 40, 50, 60};
  // The length counts its own two bytes but not the marker. The segment starts at byte 2, so it
  // ends at 4 + length; a length of 16 would put the end at byte 20.
  const size_t old_length = static_cast<size_t>(stream[4] << 8 | stream[5]);
  stream.erase(stream.begin() + 2, stream.begin() + 4 + static_cast<long>(old_length));
  // The new segment's length of 0x16 is 22: 16 bytes of JFIF fields, the length included, and 6
  // for two RGB pixels.
  stream.insert(stream.begin() + 2, app0.begin(), app0.end());
  Reader reader(stream);
  // Larger than the 2 x 1 thumbnail on purpose: the read has to report the thumbnail's own size
  // and place its pixels at the top left.
  Picture thumbnail(4, 2, 3);
  ASSERT_EQ(reader.Read(thumbnail, ZdcColor::kRgb, ZdcIOType::kReadThumbnailMemory), 0);
  EXPECT_EQ(reader.properties.thumbnail_width, 2u);
  EXPECT_EQ(reader.properties.thumbnail_height, 1u);
  EXPECT_EQ(thumbnail.At(0, 0)[0], 10);
  EXPECT_EQ(thumbnail.At(1, 0)[2], 60);
  Picture bgr(4, 2, 3);
  ASSERT_EQ(Reader(stream).Read(bgr, ZdcColor::kBgr, ZdcIOType::kReadThumbnailMemory), 0);
  EXPECT_EQ(bgr.At(0, 0)[0], 30);
}

// A JFXX extension holding a 3 x 2 palette thumbnail, behind the JFIF segment.
TEST(Thumbnails, JfxxPaletteThumbnailIsRead) {
  const Bytes indices = {0, 7, 200, 255, 7, 1};
  Bytes app0 = {0xFF, 0xE0, 0x03, 0x10, 'J', 'F', 'X', 'X', 0, 0x11, 3, 2};
  // Palette entry i is (i, 255 - i, i / 2), so index 200 stands for 200, 55, 100. The three
  // channels differ for nearly every index, which makes a wrong order visible.
  for (int i = 0; i < 256; ++i) {
    app0.insert(app0.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                             static_cast<uint8_t>(i / 2)});
  }
  app0.insert(app0.end(), indices.begin(), indices.end());
  // The length 0x310 is 784: 2 for itself, 5 for the identifier, 1 for the format code, 2 for
  // width and height, 768 for the palette and 6 for the indices. The marker adds 2 more.
  ASSERT_EQ(app0.size(), 0x310u + 2);
  const Bytes plain = Tissue420(32, 16);
  Bytes stream = plain;
  const size_t jfif_end = 4 + static_cast<size_t>(stream[4] << 8 | stream[5]);
  stream.insert(stream.begin() + static_cast<long>(jfif_end), app0.begin(), app0.end());

  for (ZdcColor colour : {ZdcColor::kRgb, ZdcColor::kBgr}) {
    Reader reader(stream);
    // Filled with 9 so that the loop can tell pixels the read left alone, those in column 3 and
    // row 2, from thumbnail pixels.
    Picture thumbnail(4, 3, 3, 9);
    ASSERT_EQ(reader.Read(thumbnail, colour, ZdcIOType::kReadThumbnailMemory), 0);
    EXPECT_EQ(reader.properties.thumbnail_width, 3u);
    EXPECT_EQ(reader.properties.thumbnail_height, 2u);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        std::array<uint8_t, 3> expected = {9, 9, 9};
        if (x < 3 && y < 2) {
          // The indices are packed by rows of 3 without padding: x = 2, y = 1 is entry 5, which
          // holds index 1.
          const int i = indices[static_cast<size_t>(y) * 3 + static_cast<size_t>(x)];
          expected = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                      static_cast<uint8_t>(i / 2)};
          if (colour == ZdcColor::kBgr) std::swap(expected[0], expected[2]);
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), thumbnail.At(x, y)))
            << x << ", " << y;
      }
    }
  }
  // A buffer it does not fit, or a segment cut short, is left as it was; the stream still reads.
  Picture narrow(2, 2, 3, 9);
  ASSERT_EQ(Reader(stream).Read(narrow, ZdcColor::kRgb, ZdcIOType::kReadThumbnailMemory), 0);
  EXPECT_EQ(narrow, Picture(2, 2, 3, 9));
  Bytes cut = plain;
  Bytes short_app0(app0.begin(), app0.end() - 2);
  // Two bytes shorter, the segment's length is 782, or 0x30E, stored high byte first. The length
  // has to agree with the bytes present, so that the next marker is still found; what is missing
  // is two of the six indices.
  short_app0[3] = static_cast<uint8_t>(short_app0.size() - 2);
  short_app0[2] = static_cast<uint8_t>((short_app0.size() - 2) >> 8);
  cut.insert(cut.begin() + static_cast<long>(jfif_end), short_app0.begin(), short_app0.end());
  Picture unread(4, 3, 3, 9);
  ASSERT_EQ(Reader(cut).Read(unread, ZdcColor::kRgb, ZdcIOType::kReadThumbnailMemory), 0);
  EXPECT_EQ(unread, Picture(4, 3, 3, 9));
  Picture pixels(32, 16, 3);
  Picture expected(32, 16, 3);
  ASSERT_EQ(Reader(cut).Read(pixels, ZdcColor::kRgb), 0);
  ASSERT_EQ(Reader(plain).Read(expected, ZdcColor::kRgb), 0);
  EXPECT_EQ(pixels, expected);
}

TEST(BottomUp, NegativeHeightsStoreRowsBottomUp) {
  const Bytes stream = Tissue420(40, 30);
  Picture top_down(40, 30, 3);
  ASSERT_EQ(Reader(stream).Read(top_down, ZdcColor::kRgb), 0);
  Picture bottom_up(40, 30, 3);
  Reader reader(stream);
  // The record is filled directly because Reader::Read would put the picture's positive height in
  // place of -30.
  reader.properties.image_buffer = bottom_up.samples.data();
  reader.properties.image_width = 40;
  reader.properties.image_height = -30;
  reader.properties.image_color = ZdcColor::kRgb;
  ASSERT_EQ(zdcRead(reader.properties, ZdcIOType::kReadMemory), 0);
  EXPECT_EQ(bottom_up, Flipped(top_down));

  Writer writer;
  writer.properties.image_height = -30;
  // Flipped rows and a negative height cancel out: the stream holds the picture upright, and an
  // ordinary read can be compared with `top_down`.
  const Bytes written = writer.Write(Flipped(top_down), ZdcColor::kRgb, ZdcColor::kYCbCr, 3, 1);
  Picture again(40, 30, 3);
  ASSERT_EQ(Reader(written).Read(again, ZdcColor::kRgb), 0);
  EXPECT_GE(Psnr(again, top_down), 36.0);
}

TEST(Sources, ByteSourcesAndFilesGiveTheSamePixels) {
  const Bytes stream = Tissue420(72, 40);
  Picture expected(72, 40, 3);
  ASSERT_EQ(Reader(stream).Read(expected, ZdcColor::kRgb), 0);
  // The stream at offset 1000 of a larger file, read in small pieces through a function.
  Bytes file(1000, 0xAB);
  file.insert(file.end(), stream.begin(), stream.end());
  size_t reads = 0;
  // Offsets count from the start of the whole file, not of the stream. The function returns how
  // many bytes it copied, 0 at the end, and gives at most 777 at a time, so the codec has to cope
  // with short reads.
  ZdcCallbackSource source(file.size(), [&](uint64_t offset, std::span<uint8_t> out) -> int64_t {
    ++reads;
    if (offset >= file.size()) return 0;
    const size_t count = std::min<size_t>({out.size(), 777, file.size() - offset});
    std::copy_n(file.begin() + static_cast<long>(offset), count, out.begin());
    return static_cast<int64_t>(count);
  });
  Reader reader(stream);
  reader.properties.jpeg_source = &source;
  reader.properties.start_offset = 1000;
  Picture through_source(72, 40, 3);
  ASSERT_EQ(reader.Read(through_source, ZdcColor::kRgb, ZdcIOType::kReadFile), 0);
  EXPECT_EQ(through_source, expected);
  // More than one call shows that the data came through the function, although the reader also
  // holds the stream in memory.
  EXPECT_GT(reads, 1u);

  const std::string path = (std::filesystem::temp_directory_path() / "zdc_codec_test.jpg").string();
  Writer writer;
  writer.properties.jpeg_file_name = path;
  writer.properties.image_buffer = expected.samples.data();
  writer.properties.image_width = 72;
  writer.properties.image_height = 40;
  writer.properties.image_color = ZdcColor::kRgb;
  writer.properties.jpeg_width = 72;
  writer.properties.jpeg_height = 40;
  ASSERT_EQ(zdcWrite(writer.properties, ZdcIOType::kWriteFile), 0);
  Reader file_reader(stream);
  file_reader.properties.jpeg_file_name = path;
  Picture from_file(72, 40, 3);
  ASSERT_EQ(file_reader.Read(from_file, ZdcColor::kRgb, ZdcIOType::kReadFile), 0);
  // The file holds a second lossy coding of `expected`, so the pixels are close and not equal.
  EXPECT_GE(Psnr(from_file, expected), 32.0);
  std::filesystem::remove(path);
}

// A stream as a TIFF file keeps it: the tables alone (SOI, DQT, DHT, EOI), and the stream
// without them.
std::pair<Bytes, Bytes> SplitTables(const Bytes& stream) {
  Bytes tables = {0xFF, 0xD8};
  Bytes abbreviated(stream.begin(), stream.begin() + 2);
  for (size_t i = 2; i + 3 < stream.size();) {
    const int marker = stream[i + 1];
    // The length includes its own two bytes but not the marker, so a segment takes 2 + length
    // bytes in all.
    const size_t length = static_cast<size_t>(stream[i + 2] << 8 | stream[i + 3]);
    const auto begin = stream.begin() + static_cast<long>(i);
    // After the scan header comes entropy-coded data, which cannot be walked by segment lengths;
    // everything from here on, the end of image included, is copied in one piece.
    if (marker == 0xDA) {
      abbreviated.insert(abbreviated.end(), begin, stream.end());
      break;
    }
    Bytes& part = marker == 0xDB || marker == 0xC4 ? tables : abbreviated;
    part.insert(part.end(), begin, begin + static_cast<long>(2 + length));
    i += 2 + length;
  }
  tables.insert(tables.end(), {0xFF, 0xD9});
  return {tables, abbreviated};
}

TEST(Segments, CommentsParametersAndSharedTables) {
  const Bytes stream = Tissue420(50, 30);
  Bytes with_comment(stream.begin(), stream.begin() + 2);
  // The length of 102 is its own 2 bytes and 100 of text.
  Bytes comment = {0xFF, 0xFE, 0x00, 102};
  comment.resize(4 + 100, 'c');
  with_comment.insert(with_comment.end(), comment.begin(), comment.end());
  with_comment.insert(with_comment.end(), stream.begin() + 2, stream.end());
  Reader reader(with_comment);
  uint8_t buffer[40];
  reader.properties.jpeg_comment = buffer;
  // Capacity on the way in, the comment's full length on the way out. With room for 40 of 100
  // bytes the read gives -30, fills the buffer to its last byte and reports 100.
  reader.properties.jpeg_comment_size = 40;
  Picture probe(1, 1, 3);
  EXPECT_EQ(reader.Read(probe, ZdcColor::kRgb, ZdcIOType::kReadParamsMemory), -30);
  EXPECT_EQ(reader.properties.jpeg_comment_size, 100);
  EXPECT_EQ(buffer[39], 'c');

  Reader params(stream);
  ASSERT_EQ(params.Read(probe, ZdcColor::kRgb, ZdcIOType::kReadParamsMemory), 0);
  EXPECT_EQ(params.properties.jpeg_width, 50u);
  EXPECT_EQ(params.properties.jpeg_height, 30u);
  EXPECT_EQ(params.properties.jpeg_channels, 3u);
  EXPECT_EQ(params.properties.jpeg_color, ZdcColor::kYCbCr);
  EXPECT_EQ(params.properties.jpeg_subsampling, 1u);

  // An abbreviated stream (no tables) decodes with tables from a header read of another.
  const auto [tables, abbreviated] = SplitTables(stream);
  Picture expected(50, 30, 3);
  ASSERT_EQ(Reader(stream).Read(expected, ZdcColor::kRgb), 0);
  Picture alone(50, 30, 3);
  // Without Huffman tables the read stops with -17. This shows that the success below rests on the
  // tables kept in the record.
  EXPECT_EQ(Reader(abbreviated).Read(alone, ZdcColor::kRgb), -17);
  Reader shared(tables);
  ASSERT_EQ(shared.Read(probe, ZdcColor::kRgb, ZdcIOType::kReadHeaderMemory), 0);
  // Only the buffer changes. The record must be the one that read the header, since it holds the
  // tables between the two calls.
  shared.properties.jpeg_buffer = const_cast<uint8_t*>(abbreviated.data());
  shared.properties.jpeg_buffer_size = static_cast<uint32_t>(abbreviated.size());
  Picture decoded(50, 30, 3);
  ASSERT_EQ(shared.Read(decoded, ZdcColor::kRgb, ZdcIOType::kReadEntropyMemory), 0);
  EXPECT_EQ(decoded, expected);
}

// One record reads the tables of three streams in turn, each followed by its abbreviated stream:
// the tables of the stream before, kept for reuse, must give way to a stream's own, and be taken
// back when a stream repeats them.
TEST(Segments, EachHeaderReadTakesItsOwnTables) {
  const Picture picture = TissuePicture(40, 24, 3, 5);
  const Bytes first = EncodeJpegFixture(picture, {.quality = 90});
  // Quality 50 changes the quantisation tables and `optimise` the Huffman tables, so tables left
  // over from `first` could not give the expected pixels.
  const Bytes second = EncodeJpegFixture(picture, {.quality = 50, .optimise = true});
  Reader shared(first);
  // The third pass returns to `first`, after `second` has replaced its tables in the record.
  for (const Bytes* stream : {&first, &second, &first}) {
    Picture expected(40, 24, 3);
    ASSERT_EQ(Reader(*stream).Read(expected, ZdcColor::kRgb), 0);
    const auto [tables, abbreviated] = SplitTables(*stream);
    Picture probe(1, 1, 3);
    // `tables` and `abbreviated` last for one pass of the loop, so the record is pointed at the
    // new bytes before each read.
    shared.properties.jpeg_buffer = const_cast<uint8_t*>(tables.data());
    shared.properties.jpeg_buffer_size = static_cast<uint32_t>(tables.size());
    ASSERT_EQ(shared.Read(probe, ZdcColor::kRgb, ZdcIOType::kReadHeaderMemory), 0);
    shared.properties.jpeg_buffer = const_cast<uint8_t*>(abbreviated.data());
    shared.properties.jpeg_buffer_size = static_cast<uint32_t>(abbreviated.size());
    Picture decoded(40, 24, 3);
    ASSERT_EQ(shared.Read(decoded, ZdcColor::kRgb, ZdcIOType::kReadEntropyMemory), 0);
    EXPECT_EQ(decoded, expected) << (stream == &first ? "first" : "second");
  }
}

}  // namespace
