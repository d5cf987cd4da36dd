/*
 * Encodes small synthetic pictures with zdcWrite and checks the streams by decoding them or
 * reading their bytes. The round trips go through both a reference decoder and zdcRead and are
 * judged by PSNR; other tests pin header bytes, refusal statuses, split tables and entropy output,
 * and interrupted writing. EncodeOurs does a complete write in one call, while the tests that need
 * several calls or a failing setup fill JPEG_PROPERTIES themselves. The order is the same
 * throughout: zdcInit, then the fields, then the read or write calls, then zdcFree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

#include "jpeg/zdc/codec.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"

namespace {

// Returns the finished stream, or an empty one when the write fails; a caller that must tell why
// passes status_out.
Bytes EncodeOurs(const Picture& picture, uint32_t sampling, bool progressive, int quality = 90,
                 uint32_t restart = 0, int32_t* status_out = nullptr) {
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  // Room for twice the raw samples plus 4096 bytes of headers: a 160x96 RGB picture gets 92160 +
  // 4096 = 96256. The cast makes the whole product size_t arithmetic.
  Bytes stream(static_cast<size_t>(picture.width) * picture.height * picture.channels * 2 + 4096);
  // The same field is the destination when reading, so it is not const; here it serves as the
  // input.
  properties.image_buffer = const_cast<uint8_t*>(picture.samples.data());
  properties.image_width = picture.width;
  properties.image_height = picture.height;
  properties.image_channels = picture.channels;
  properties.image_color = picture.channels == 1 ? ZdcColor::kGrey : ZdcColor::kRgb;
  properties.jpeg_buffer = stream.data();
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  properties.jpeg_width = static_cast<uint32_t>(picture.width);
  properties.jpeg_height = static_cast<uint32_t>(picture.height);
  properties.jpeg_channels = picture.channels == 1 ? 1 : 3;
  properties.jpeg_color = picture.channels == 1 ? ZdcColor::kGrey : ZdcColor::kYCbCr;
  // Grey has no chroma to subsample, so the requested sampling is ignored for it.
  properties.jpeg_subsampling = picture.channels == 1 ? 0 : sampling;
  properties.quality = static_cast<uint32_t>(quality);
  properties.progressive = progressive ? 1 : 0;
  properties.restart_interval = restart;
  const int32_t status = zdcWrite(properties, ZdcIOType::kWriteMemory);
  if (status_out != nullptr) *status_out = status;
  // jpeg_buffer_size goes in as the capacity and comes back as the number of bytes written, so the
  // vector is cut to the real stream.
  stream.resize(status == 0 ? properties.jpeg_buffer_size : 0);
  zdcFree(properties);
  return stream;
}

// One parameter set for the round trip. Sampling codes are 0 for 4:4:4, 1 for 4:2:0 and 2 for
// 4:2:2; a restart of 0 means no restart intervals.
struct Case {
  const char* name;
  int width, height, channels;
  uint32_t sampling;
  bool progressive;
  uint32_t restart;
};

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ReferenceReadsOurStreams : public testing::TestWithParam<Case> {};

TEST_P(ReferenceReadsOurStreams, WithHighFidelity) {
  const Case& c = GetParam();
  const Picture source = TissuePicture(c.width, c.height, c.channels, 3);
  int32_t status = 0;
  const Bytes stream = EncodeOurs(source, c.sampling, c.progressive, 90, c.restart, &status);
  ASSERT_EQ(status, 0) << zdcGetErrorText(status);
  // Fidelity is measured with smooth chroma upsampling, while the comparison with zdcRead further
  // down uses the fixture's default settings.
  const Picture decoded = DecodeJpegFixture(stream, {.fancy_upsampling = true});
  const double psnr = Psnr(decoded, source);
  std::printf("%s: %zu bytes, PSNR %.1f dB against the source\n", c.name, stream.size(), psnr);
  // Grey loses nothing to colour conversion or chroma subsampling, so its floor is higher.
  EXPECT_GE(psnr, c.channels == 1 ? 38.0 : 34.0);
  // Our reader gets the same picture as the reference reader, near enough.
  const Picture expected = DecodeJpegFixture(stream);
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  Picture ours(c.width, c.height, c.channels);
  properties.image_buffer = ours.samples.data();
  properties.image_width = c.width;
  properties.image_height = c.height;
  properties.image_channels = c.channels;
  properties.image_color = c.channels == 1 ? ZdcColor::kGrey : ZdcColor::kRgb;
  // The reader is told only the wanted pixel layout and where the stream lies; sampling,
  // progressive mode and restarts must come from the stream itself.
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  ASSERT_EQ(zdcRead(properties, ZdcIOType::kReadMemory), 0);
  EXPECT_LE(MaxDifference(ours, expected), 4);
  zdcFree(properties);
}

// The odd sizes leave partial MCUs at the right and bottom edges: at 4:2:0, 163x97 needs 11 by 7
// MCUs of 16x16, the last column holding 3 pixels and the last row 1. A restart interval of 4 does
// not divide 11, so intervals run across MCU rows.
INSTANTIATE_TEST_SUITE_P(Codec, ReferenceReadsOurStreams,
                         testing::Values(Case{"baseline444", 160, 96, 3, 0, false, 0},
                                         Case{"baseline422", 161, 95, 3, 2, false, 0},
                                         Case{"baseline420", 163, 97, 3, 1, false, 0},
                                         Case{"baseline_grey", 99, 45, 1, 0, false, 0},
                                         Case{"restarts420", 163, 97, 3, 1, false, 4},
                                         Case{"progressive444", 160, 96, 3, 0, true, 0},
                                         Case{"progressive422", 161, 95, 3, 2, true, 0},
                                         Case{"progressive420", 163, 97, 3, 1, true, 0},
                                         Case{"progressive_grey", 99, 45, 1, 0, true, 0},
                                         Case{"progressive_restarts", 163, 97, 3, 1, true, 3}),
                         [](const testing::TestParamInfo<Case>& param) {
                           // gtest builds test names from this, so each name must be unique and
                           // hold only letters, digits and underscores.
                           return param.param.name;
                         });

// A smooth picture shows any bias of the colour conversion: a conversion that truncated would
// keep several dB less than the reference encoder at the same tables and sampling.
TEST(ReferenceReadsOurStreams, SmoothPicturesAsFaithfullyAsTheReferenceEncoder) {
  Picture smooth(256, 192, 3);
  for (int y = 0; y < smooth.height; ++y) {
    for (int x = 0; x < smooth.width; ++x) {
      uint8_t* pixel = smooth.At(x, y);
      // The three formulas stay within 28 to 228, 90 to 209 and 60 to 209, so no sample wraps in
      // the cast and puts a hard edge into the picture.
      pixel[0] = static_cast<uint8_t>(128 + 100 * std::sin(x / 20.0) * std::cos(y / 28.0));
      pixel[1] = static_cast<uint8_t>(90 + x * 120 / smooth.width);
      pixel[2] = static_cast<uint8_t>(60 + (x + y) * 150 / (smooth.width + smooth.height));
    }
  }
  for (const int quality : {75, 95}) {
    for (const uint32_t sampling : {0u, 1u}) {
      JpegFixtureSettings settings;
      settings.quality = quality;
      // Luma factors of 2x2 are 4:2:0, matching sampling code 1; 1x1 matches code 0.
      settings.luma_h = settings.luma_v = sampling == 1 ? 2 : 1;
      // Both streams go through the same decoder, so a difference in PSNR comes from the encoders.
      const double theirs = Psnr(DecodeJpegFixture(EncodeJpegFixture(smooth, settings)), smooth);
      const double ours =
          Psnr(DecodeJpegFixture(EncodeOurs(smooth, sampling, false, quality)), smooth);
      EXPECT_GE(ours, theirs - 0.3) << "quality " << quality << " sampling " << sampling;
    }
  }
}

TEST(Writer, DefaultHeaderOfAGreyImage) {
  const Picture grey(16, 16, 1, 128);
  const Bytes stream = EncodeOurs(grey, 0, false, 75);
  // The fixed offsets below reach up to 141, so a short stream must stop the test here.
  ASSERT_GT(stream.size(), 200u);
  const uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                           0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  EXPECT_TRUE(std::equal(std::begin(start), std::end(start), stream.begin()));
  // The comment segment follows the 2-byte start of image and the 18-byte JFIF segment. Its length
  // of 46 counts its own two bytes, leaving 44: 43 of text and one more. It therefore ends at 20 +
  // 2 + 46 = 68, where the first table starts.
  const uint8_t comment[] = {0xFF, 0xFE, 0x00, 46};
  EXPECT_TRUE(std::equal(std::begin(comment), std::end(comment), stream.begin() + 20));
  const std::string text(stream.begin() + 24, stream.begin() + 24 + 43);
  EXPECT_EQ(text, "Kestravia JPEG Library, version [2.0.18.50]");
  // Two quantisation tables; K.1 at quality 75 turns 16 into 8.
  EXPECT_EQ(stream[68], 0xFF);
  EXPECT_EQ(stream[69], 0xDB);
  EXPECT_EQ(stream[72], 0);
  // The quality scale is 200 - 2 * 75 = 50 percent, and (16 * 50 + 50) / 100 gives 8 in integer
  // division.
  EXPECT_EQ(stream[73], 8);
  // A table segment takes 69 bytes: marker 2, length 2, identifier 1 and 64 values. The second
  // table is present even though the picture is grey.
  EXPECT_EQ(stream[68 + 69], 0xFF);
  EXPECT_EQ(stream[68 + 69 + 4], 1);
  EXPECT_EQ(stream[stream.size() - 2], 0xFF);
  EXPECT_EQ(stream[stream.size() - 1], 0xD9);
}

// Writes that cannot succeed are refused with their status.
TEST(Writer, RefusesWhatItCannotWrite) {
  struct Refusal {
    const char* name;
    int side;
    size_t room;                          // bytes of output memory
    std::optional<uint32_t> subsampling;  // the default when empty
    int32_t status;
  };
  // 100 bytes cannot hold even the header checked above, with 68 bytes before the first 69-byte
  // table. The second case has ample room, so only its sampling code can cause the refusal.
  const Refusal cases[] = {{"small memory output", 64, 100, std::nullopt, -28},
                           {"sampling the components cannot have", 16, 10000, 3, -3}};
  for (const Refusal& c : cases) {
    const Picture picture = TissuePicture(c.side, c.side);
    JPEG_PROPERTIES properties;
    zdcInit(properties);
    Bytes stream(c.room);
    properties.image_buffer = const_cast<uint8_t*>(picture.samples.data());
    properties.image_width = properties.image_height = c.side;
    properties.image_color = ZdcColor::kRgb;
    properties.jpeg_buffer = stream.data();
    properties.jpeg_buffer_size = static_cast<uint32_t>(c.room);
    properties.jpeg_width = properties.jpeg_height = static_cast<uint32_t>(c.side);
    if (c.subsampling) properties.jpeg_subsampling = *c.subsampling;
    EXPECT_EQ(zdcWrite(properties, ZdcIOType::kWriteMemory), c.status) << c.name;
    zdcFree(properties);
  }
}

}  // namespace

namespace {

// A tables-only stream and an entropy-only one, as tiled files keep them, decode together.
TEST(Writer, TablesAndEntropyApart) {
  const Picture picture = TissuePicture(48, 32);
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  Bytes tables(4096);
  Bytes entropy(65536);
  properties.image_buffer = const_cast<uint8_t*>(picture.samples.data());
  properties.image_width = 48;
  properties.image_height = 32;
  properties.image_color = ZdcColor::kRgb;
  properties.jpeg_width = 48;
  properties.jpeg_height = 32;
  properties.jpeg_buffer = tables.data();
  properties.jpeg_buffer_size = 4096;
  ASSERT_EQ(zdcWrite(properties, ZdcIOType::kWriteHeaderMemory), 0);
  tables.resize(properties.jpeg_buffer_size);
  properties.jpeg_buffer = entropy.data();
  // The first call left the length of the tables here, so the capacity must be set again for the
  // new buffer.
  properties.jpeg_buffer_size = 65536;
  ASSERT_EQ(zdcWrite(properties, ZdcIOType::kWriteEntropyMemory), 0);
  entropy.resize(properties.jpeg_buffer_size);
  zdcFree(properties);
  // This counts raw bytes, not parsed markers, so it also relies on no table value being 0xDB.
  EXPECT_EQ(std::count(tables.begin(), tables.end(), 0xDB), 2);
  EXPECT_EQ(entropy[2], 0xFF);
  EXPECT_EQ(entropy[3], 0xC0) << "the frame follows the start of image at once";

  JPEG_PROPERTIES reader;
  zdcInit(reader);
  Picture decoded(48, 32);
  reader.image_buffer = decoded.samples.data();
  reader.image_width = 48;
  reader.image_height = 32;
  reader.image_color = ZdcColor::kRgb;
  reader.jpeg_buffer = tables.data();
  reader.jpeg_buffer_size = static_cast<uint32_t>(tables.size());
  // The tables must be read first and into the same properties, which carry them over to the
  // entropy call; that stream goes straight from start of image to frame.
  ASSERT_EQ(zdcRead(reader, ZdcIOType::kReadHeaderMemory), 0);
  reader.jpeg_buffer = entropy.data();
  reader.jpeg_buffer_size = static_cast<uint32_t>(entropy.size());
  ASSERT_EQ(zdcRead(reader, ZdcIOType::kReadEntropyMemory), 0);
  EXPECT_GE(Psnr(decoded, picture), 32.0);
  zdcFree(reader);
}

}  // namespace

namespace {

TEST(Writer, InterruptsAfterEveryMcuAndWritesTheSameStream) {
  const Picture picture = TissuePicture(24, 16, 3, 5);
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    // The uninterrupted stream to match. Sampling, quality, restart interval and mode must equal
    // those set below, or the bytes would differ for reasons unrelated to stopping.
    const Bytes whole = EncodeOurs(picture, 0, progressive, 85, 2);
    JPEG_PROPERTIES properties;
    zdcInit(properties);
    Bytes stream(65536);
    properties.image_buffer = const_cast<uint8_t*>(picture.samples.data());
    properties.image_width = 24;
    properties.image_height = 16;
    properties.image_color = ZdcColor::kRgb;
    properties.jpeg_buffer = stream.data();
    properties.jpeg_buffer_size = 65536;
    properties.jpeg_width = 24;
    properties.jpeg_height = 16;
    properties.jpeg_subsampling = 0;
    properties.quality = 85;
    // With six MCUs and an interval of 2, stops fall both inside an interval and at its end, so
    // the coding state has to survive in either place.
    properties.restart_interval = 2;
    properties.progressive = progressive ? 1 : 0;
    std::vector<std::pair<int, int>> stops;
    int32_t status;
    // Each stop clears the flag; set again, it stops the next call after its MCU.
    auto next = [&] {
      properties.resume_scan = 1;
      // The status is kept as well as returned: 1 means stopped, and any other value ends the
      // loop, so the check after it separates success from an error.
      return status = zdcWrite(properties, ZdcIOType::kWriteMemory);
    };
    while (next() == 1) {
      stops.emplace_back(properties.roi.right, properties.roi.bottom);
    }
    ASSERT_EQ(status, 0);
    // At 4:4:4 an MCU is 8x8, so 24x16 gives three columns by two rows. Each pair is the right and
    // bottom edge of the MCU just finished, and progressive mode also stops once per MCU, not once
    // per scan.
    EXPECT_EQ(stops, (std::vector<std::pair<int, int>>{
                         {8, 8}, {16, 8}, {24, 8}, {8, 16}, {16, 16}, {24, 16}}));
    stream.resize(properties.jpeg_buffer_size);
    EXPECT_EQ(stream, whole);
    zdcFree(properties);
  }
}

}  // namespace
