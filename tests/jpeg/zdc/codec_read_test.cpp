/*
 * Checks JPEG reading by encoding synthetic pictures into memory, decoding them with zdcRead and
 * comparing the result with a reference decoder, with a crop or shrunk copy of a whole decode, or
 * with an expected status. DecodeOurs does a complete decode with a record of its own; tests that
 * need several reads from one record, or a byte source, fill a JPEG_PROPERTIES themselves. Either
 * way the order is zdcInit, the stream and output fields, one or more zdcRead calls, then zdcFree.
 * Status 0 is a finished picture, 2 a finished region and a negative value a refusal. Damaged
 * streams are made by patching a good one at offsets counted from a marker.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <random>
#include <vector>

#include "jpeg/zdc/codec.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/processors.h"

namespace {

// The status is that of the last zdcRead made. When the parameter read already fails, the picture
// stays empty, so check the status before using the pixels.
struct Decoded {
  int32_t status = 0;
  Picture picture;
};

// Decodes a stream in memory into RGB (or grey) with our codec.
Decoded DecodeOurs(const Bytes& stream, ZdcIOType type = ZdcIOType::kReadMemory, int channels = 3,
                   ZdcRect roi = {}) {
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  Decoded result;
  // The output size is unknown until the header is read, so the parameter read gets a one-pixel
  // buffer. The pixel read below replaces it with one of the right size.
  Picture probe(1, 1, channels);
  properties.image_buffer = probe.samples.data();
  properties.image_width = 1;
  properties.image_height = 1;
  properties.image_channels = channels;
  properties.image_color = channels == 1 ? ZdcColor::kGrey : ZdcColor::kRgb;
  result.status = zdcRead(properties, ZdcIOType::kReadParamsMemory);
  if (result.status != 0) return result;
  int scale = 1;
  if (type == ZdcIOType::kReadHalfMemory) scale = 2;
  if (type == ZdcIOType::kReadQuarterMemory) scale = 4;
  if (type == ZdcIOType::kReadEighthMemory) scale = 8;
  // Scaled sizes round up, so a partly filled last column or row keeps its pixel: 203 pixels at
  // 1/8 give (203 + 7) / 8 = 26, not 25.
  int width = (static_cast<int>(properties.jpeg_width) + scale - 1) / scale;
  int height = (static_cast<int>(properties.jpeg_height) + scale - 1) / scale;
  // A region is given in pixels of the scaled output, with right and bottom exclusive, so its size
  // is not divided by the scale again.
  if (!roi.Empty()) {
    width = roi.right - roi.left;
    height = roi.bottom - roi.top;
  }
  // Filling the buffer with 0xCD first makes pixels that the decoder leaves unwritten likely to
  // show up as differences in the comparisons.
  result.picture = Picture(width, height, channels, 0xCD);
  properties.image_buffer = result.picture.samples.data();
  properties.image_width = width;
  properties.image_height = height;
  properties.roi = roi;
  result.status = zdcRead(properties, type);
  // The record only points at the samples, which belong to the result's picture, so they outlive
  // the record.
  zdcFree(properties);
  return result;
}

// h and v are the luma sampling factors, so an MCU covers 8h x 8v pixels. restart is the restart
// interval in MCUs, 0 for none, and separate asks for scans of single components. The cases below
// fill the fields by position, so a new field belongs at the end, with a default.
struct Case {
  const char* name;
  int width, height, h, v, restart;
  bool progressive;
  int channels;
  bool separate = false;
};

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Encodes one picture per case and decodes it twice, with the reference decoder and with zdcRead.
// The two may round differently, so the test bounds the difference and does not ask for equal
// pixels.
class ReadsReferenceStreams : public testing::TestWithParam<Case> {};

TEST_P(ReadsReferenceStreams, PixelsMatchTheReferenceDecoder) {
  const Case& c = GetParam();
  const Picture source = TissuePicture(c.width, c.height, c.channels, 7);
  JpegFixtureSettings settings;
  settings.luma_h = c.h;
  settings.luma_v = c.v;
  settings.restart_mcus = c.restart;
  settings.progressive = c.progressive;
  settings.separate_scans = c.separate;
  const Bytes stream = EncodeJpegFixture(source, settings);
  const Picture expected = DecodeJpegFixture(stream);
  const Decoded ours = DecodeOurs(stream, ZdcIOType::kReadMemory, c.channels);
  ASSERT_EQ(ours.status, 0) << zdcGetErrorText(ours.status);
  const int difference = MaxDifference(ours.picture, expected);
  const double psnr = Psnr(ours.picture, expected);
  RecordProperty("max_difference", difference);
  // The two bounds catch different errors. The first limits the worst sample, the second the
  // average: if each sample were off by 2, the maximum would pass, but the PSNR would be about 42
  // dB and fail. 46 dB is a root mean square error of about 1.3.
  EXPECT_LE(difference, 4);
  EXPECT_GE(psnr, 46.0);
  std::printf("%s: max difference %d, PSNR %.1f dB\n", c.name, difference, psnr);
}

// Sizes such as 161 x 97 leave partial MCUs: at 4:2:0 the last column and the last row of MCUs
// each hold a single line of pixels. With 11 MCUs per row, an interval of 3 also runs across row
// ends. The names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Codec, ReadsReferenceStreams,
    testing::Values(Case{"baseline444", 160, 96, 1, 1, 0, false, 3},
                    Case{"baseline422", 160, 96, 2, 1, 0, false, 3},
                    Case{"baseline420", 160, 96, 2, 2, 0, false, 3},
                    Case{"grey", 150, 90, 1, 1, 0, false, 1},
                    Case{"restarts420", 161, 97, 2, 2, 3, false, 3},
                    Case{"restarts444_odd", 77, 45, 1, 1, 7, false, 3},
                    Case{"progressive420", 161, 97, 2, 2, 0, true, 3},
                    Case{"progressive444", 64, 48, 1, 1, 0, true, 3},
                    Case{"progressive_grey", 99, 37, 1, 1, 0, true, 1},
                    Case{"progressive_restarts", 131, 67, 2, 2, 5, true, 3},
                    Case{"odd420", 1, 1, 2, 2, 0, false, 3},
                    Case{"odd422", 37, 19, 2, 1, 0, false, 3},
                    Case{"separate_scans420", 99, 61, 2, 2, 0, false, 3, true},
                    Case{"separate_scans_restarts", 99, 61, 2, 1, 2, false, 3, true},
                    Case{"progressive_separate_dc420", 99, 61, 2, 2, 0, true, 3, true}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace

namespace {

Bytes TissueStream(int width, int height, int h, int v, int restart = 0, bool progressive = false) {
  JpegFixtureSettings settings;
  settings.luma_h = h;
  settings.luma_v = v;
  settings.restart_mcus = restart;
  settings.progressive = progressive;
  return EncodeJpegFixture(TissuePicture(width, height, 3, 5), settings);
}

// Where each marker of the code (0xFF, code) starts, in the stream's order.
std::vector<size_t> MarkerPositions(const Bytes& stream, uint8_t code) {
  std::vector<size_t> positions;
  // Compares byte pairs without parsing segments, so a matching pair inside a segment's payload
  // would be listed too. Coded data adds no false hits for table, frame or scan codes, since a
  // 0xFF there is followed by a zero or a restart code. Writing the bound as i + 1 keeps an empty
  // stream from wrapping the unsigned size.
  for (size_t i = 0; i + 1 < stream.size(); ++i) {
    if (stream[i] == 0xFF && stream[i + 1] == code) positions.push_back(i);
  }
  return positions;
}

// Reads the regions one after another through the same record, each of which must equal the
// crop of the whole decode.
void ExpectRegionsOfOneRecord(JPEG_PROPERTIES& properties, const Picture& whole,
                              std::initializer_list<ZdcRect> regions) {
  // The caller sets the stream and the colour order beforehand and frees the record afterwards;
  // only the output buffer and the region change between reads. What the record keeps from one
  // read is therefore in play for the next.
  for (ZdcRect region : regions) {
    Picture part(region.right - region.left, region.bottom - region.top);
    properties.image_buffer = part.samples.data();
    properties.image_width = part.width;
    properties.image_height = part.height;
    properties.roi = region;
    // A failed ASSERT_EQ leaves this helper but not the test that called it, so the caller still
    // reaches its zdcFree.
    ASSERT_EQ(zdcRead(properties, ZdcIOType::kReadMemory), 2);
    EXPECT_EQ(part, Crop(whole, region.left, region.top, part.width, part.height));
  }
}

// 203 x 141 is a multiple of none of the factors, so each scaled size is rounded up: 102 x 71, 51
// x 36 and 26 x 18.
TEST(ScaledRead, IsCloseToTheShrunkFullDecode) {
  for (auto [h, v] : {std::pair{1, 1}, {2, 1}, {2, 2}}) {
    const Bytes stream = TissueStream(203, 141, h, v);
    const Decoded full = DecodeOurs(stream);
    ASSERT_EQ(full.status, 0);
    const std::pair<ZdcIOType, int> scales[] = {{ZdcIOType::kReadHalfMemory, 2},
                                                {ZdcIOType::kReadQuarterMemory, 4},
                                                {ZdcIOType::kReadEighthMemory, 8}};
    for (auto [type, factor] : scales) {
      const Decoded scaled = DecodeOurs(stream, type);
      ASSERT_EQ(scaled.status, 0);
      const Picture expected = Shrink(full.picture, factor);
      const double psnr = Psnr(scaled.picture, expected);
      std::printf("%dx%d at 1/%d: PSNR %.1f dB against the shrunk full decode\n", h, v, factor,
                  psnr);
      // A scaled decode need not average pixels as Shrink does, so the bound is loose: 30 dB
      // allows a root mean square error of about 8.
      EXPECT_GE(psnr, 30.0) << h << "x" << v << " 1/" << factor;
    }
  }
}

TEST(RegionRead, EqualsTheCropOfTheWholeDecode) {
  struct Stream {
    Bytes bytes;
    const char* name;
  };
  const Stream streams[] = {{TissueStream(301, 219, 2, 2), "420"},
                            {TissueStream(301, 219, 1, 1, 5), "444 restarts"},
                            {TissueStream(301, 219, 2, 1, 0, true), "422 progressive"}};
  // A corner region, one with unaligned edges, one ending at the picture's bottom right corner,
  // and a wide strip along the bottom.
  const ZdcRect regions[] = {
      {0, 0, 50, 40}, {17, 33, 120, 90}, {250, 180, 301, 219}, {5, 200, 300, 219}};
  for (const Stream& stream : streams) {
    for (auto [type, factor] : {std::pair{ZdcIOType::kReadMemory, 1},
                                {ZdcIOType::kReadHalfMemory, 2},
                                {ZdcIOType::kReadEighthMemory, 8}}) {
      const Decoded whole = DecodeOurs(stream.bytes, type);
      ASSERT_EQ(whole.status, 0);
      // The region is a copy, so scaling it leaves the list intact for the next factor and stream.
      for (ZdcRect region : regions) {
        // Left and top round down while right and bottom round up, so the scaled region covers the
        // original one: {17, 33, 120, 90} at 1/8 becomes {2, 4, 15, 12}. A region that ends at the
        // edge still does: 301 and 219 become 38 and 28, the scaled picture's size.
        region.left /= factor;
        region.top /= factor;
        region.right = (region.right + factor - 1) / factor;
        region.bottom = (region.bottom + factor - 1) / factor;
        const Decoded part = DecodeOurs(stream.bytes, type, 3, region);
        ASSERT_TRUE(part.status == 0 || part.status == 2) << zdcGetErrorText(part.status);
        EXPECT_EQ(part.picture, Crop(whole.picture, region.left, region.top,
                                     region.right - region.left, region.bottom - region.top))
            << stream.name << " 1/" << factor << " at " << region.left << "," << region.top;
      }
    }
  }
}

// One record decodes many regions of a stream, walking each MCU row once.
TEST(RegionRead, LaterRegionsStartAtSavedRows) {
  const Bytes stream = TissueStream(400, 400, 2, 2);
  const Decoded whole = DecodeOurs(stream);
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  properties.image_color = ZdcColor::kRgb;
  // The order matters. The first region lies in MCU rows 21 to 24, the last of the picture, so the
  // two after it, in rows 1 to 4 and 6 to 18, go back to rows above it. With ascending regions the
  // reads would not have to go back.
  ExpectRegionsOfOneRecord(properties, whole.picture,
                           {{300, 350, 390, 400}, {10, 20, 60, 70}, {100, 100, 300, 301}});
  zdcFree(properties);
}

// A table of restart-interval offsets lets a read start at any interval, also when intervals do
// not divide the MCU rows.
TEST(RegionRead, SeeksThroughRestartOffsets) {
  const Bytes stream = TissueStream(200, 120, 2, 2, 5);  // 13 MCUs per row, intervals of 5.
  const Decoded whole = DecodeOurs(stream);
  const std::vector<uint64_t> offsets = FindRestartOffsets(stream);
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  properties.image_color = ZdcColor::kRgb;
  properties.restart_offsets = offsets;
  // The region starts in MCU row 4 at column 9, which is MCU 4 * 13 + 9 = 61. That lies in
  // interval 12, MCUs 60 to 64, while row 4 itself begins at MCU 52, in the middle of interval 10.
  ExpectRegionsOfOneRecord(properties, whole.picture, {{150, 70, 190, 110}});
  zdcFree(properties);
}

TEST(CorruptStream, IsRefusedWithItsStatus) {
  const Bytes good = TissueStream(64, 64, 2, 2);
  const size_t scan = MarkerPositions(good, 0xDA).back();
  struct Corruption {
    const char* name;
    Bytes bytes;
    int32_t status;
  };
  // The scan header of three components takes 14 bytes, marker included, so a cut at 40 leaves 26
  // bytes of coded data: the headers are whole and the data runs out during decoding.
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(scan + 40));
  Bytes bad_code = good;
  for (size_t i = scan + 20; i < scan + 28; ++i) bad_code[i] = 0xFE;  // All ones: no code.
  Bytes no_quant = good;
  // The segment's length stays valid, so the tables are skipped as application data and are first
  // missed when the frame needs them.
  for (size_t i : MarkerPositions(good, 0xDB)) no_quant[i + 1] = 0xEF;  // Now APP15.
  Bytes lossless = good;
  // 0xC3 is the frame marker of lossless JPEG; the rest of the header is unchanged.
  for (size_t i : MarkerPositions(good, 0xC0)) lossless[i + 1] = 0xC3;
  // A start marker followed directly by an end marker, with no frame between them.
  Bytes no_sof(good.begin(), good.begin() + 2);
  no_sof.insert(no_sof.end(), {0xFF, 0xD9});
  Bytes twelve_bit = good;
  // The sample precision follows the marker and the length, two bytes each.
  for (size_t i : MarkerPositions(good, 0xC0)) twelve_bit[i + 4] = 12;
  // Seven AC tables of 162 symbols in one DHT segment: more than four whole tables' room.
  Bytes big_dht(good.begin(), good.begin() + 2);
  // The length counts its own two bytes but not the marker. Each table takes a class and id byte,
  // 16 counts and 162 symbols, so it is 2 + 7 * 179 = 1255.
  const size_t dht_length = 2 + 7 * (1 + 16 + 162);
  big_dht.insert(big_dht.end(), {0xFF, 0xC4, static_cast<uint8_t>(dht_length >> 8),
                                 static_cast<uint8_t>(dht_length)});
  for (uint8_t id = 0; id < 7; ++id) {
    // The high digit 1 marks an AC table. The mask keeps ids within the four that exist, so the
    // seven tables take ids 0, 1, 2, 3, 0, 1, 2 and only the segment's size is unusual.
    big_dht.push_back(static_cast<uint8_t>(0x10 | (id & 3)));
    const uint8_t counts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125};
    big_dht.insert(big_dht.end(), counts, counts + 16);
    for (int k = 0; k < 162; ++k) big_dht.push_back(static_cast<uint8_t>(k + 1));
  }
  // The good stream follows in full after its start marker, so the added segment is the one
  // difference from a stream that decodes.
  big_dht.insert(big_dht.end(), good.begin() + 2, good.end());
  const Corruption cases[] = {{"truncated", truncated, -21},   {"invalid code", bad_code, -21},
                              {"oversized DHT", big_dht, -21}, {"no quantisation", no_quant, -18},
                              {"lossless", lossless, -29},     {"no frame", no_sof, -22},
                              {"12-bit", twelve_bit, -29}};
  for (const Corruption& c : cases) {
    // A stream that decodes yields 0, which matches none of the expected statuses. For the others
    // the status comes from a second read that asks for pixels at once, so it is that of a pixel
    // read with no parameter read before it.
    EXPECT_EQ(DecodeOurs(c.bytes, ZdcIOType::kReadMemory).status == 0
                  ? 0
                  : [&] {
                      JPEG_PROPERTIES properties;
                      zdcInit(properties);
                      Picture picture(64, 64);
                      properties.jpeg_buffer = const_cast<uint8_t*>(c.bytes.data());
                      properties.jpeg_buffer_size = static_cast<uint32_t>(c.bytes.size());
                      properties.image_buffer = picture.samples.data();
                      properties.image_width = properties.image_height = 64;
                      properties.image_color = ZdcColor::kRgb;
                      const int32_t status = zdcRead(properties, ZdcIOType::kReadMemory);
                      zdcFree(properties);
                      return status;
                    }(),
              c.status)
        << c.name;
  }
}

// Reads a whole stream as a file's, through a source: contiguous (a file's bytes in memory) or
// handing out 777 bytes at a time.
int32_t ReadAsFile(const Bytes& stream, bool contiguous, int width, int height) {
  ZdcMemorySource memory(stream);
  // At most 777 bytes are handed out per call, whatever was asked for, so the decoder has to carry
  // on after short reads. The lambda refers to memory, which is declared first and so outlives it.
  ZdcCallbackSource pieces(stream.size(), [&](uint64_t offset, std::span<uint8_t> out) {
    return memory.Read(offset, out.first(std::min<size_t>(out.size(), 777)));
  });
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  // The cast gives both branches a common type; pointers to two different source classes would not
  // compile here.
  properties.jpeg_source = contiguous ? static_cast<ZdcByteSource*>(&memory) : &pieces;
  Picture picture(width, height);
  properties.image_buffer = picture.samples.data();
  properties.image_width = width;
  properties.image_height = height;
  properties.image_color = ZdcColor::kRgb;
  const int32_t status = zdcRead(properties, ZdcIOType::kReadFile);
  zdcFree(properties);
  return status;
}

// Data that ends early is the end of a file for file reads, of the data for memory reads.
TEST(CorruptStream, DataEndingEarlyIsAFileErrorInFiles) {
  for (const bool progressive : {false, true}) {
    const Bytes good = TissueStream(64, 64, 2, 2, 0, progressive);
    const size_t scan = MarkerPositions(good, 0xDA).front();
    // The scan's coded data starts after its header, whose big-endian length follows the marker
    // and counts itself. A length of 12 puts the data at scan + 14.
    const size_t data = scan + 2 + (size_t{good[scan + 2]} << 8 | good[scan + 3]);
    // The first cut leaves no coded data at all, the second 60 bytes, so the end is met both at
    // the start of a scan and within it.
    for (const size_t cut : {data, data + 60}) {
      const Bytes truncated(good.begin(), good.begin() + static_cast<long>(cut));
      EXPECT_EQ(DecodeOurs(truncated).status, -21) << progressive << " " << cut - data;
      EXPECT_EQ(ReadAsFile(truncated, true, 64, 64), -23) << progressive << " " << cut - data;
      EXPECT_EQ(ReadAsFile(truncated, false, 64, 64), -23) << progressive << " " << cut - data;
    }
  }
}

// A frame whose every block costs at least one bit of the data left: a small stream that claims a
// huge frame is refused before its coefficients take memory (and before its scans are read), and
// a large one of few bits a block is still read.
TEST(CorruptStream, FramesLargerThanTheirDataAreRefusedBeforeAllocating) {
  Bytes huge = TissueStream(48, 48, 2, 2, 0, true);
  // After the marker, the length and one precision byte, the height is at offset 5 and the width
  // at 7, each with its high byte first.
  const size_t frame = MarkerPositions(huge, 0xC2).front();
  // 60000 x 8000 pixels of 4:2:0: 1.4 GB of coefficients.
  huge[frame + 5] = 60000 >> 8;
  huge[frame + 6] = 60000 & 255;
  huge[frame + 7] = 8000 >> 8;
  huge[frame + 8] = 8000 & 255;
  // The furthest byte handed to the decoder, which shows how much it read before refusing.
  uint64_t reached = 0;
  ZdcMemorySource memory(huge);
  ZdcCallbackSource pieces(huge.size(), [&](uint64_t offset, std::span<uint8_t> out) {
    // Small pieces keep that measure sharp: one large request could otherwise deliver the whole
    // stream and hide where the decoder stopped.
    const int64_t count = memory.Read(offset, out.first(std::min<size_t>(out.size(), 100)));
    reached = std::max<uint64_t>(reached, offset + static_cast<uint64_t>(count));
    return count;
  });
  for (const ZdcIOType type : {ZdcIOType::kReadMemory, ZdcIOType::kReadFile}) {
    JPEG_PROPERTIES properties;
    zdcInit(properties);
    properties.jpeg_buffer = huge.data();
    properties.jpeg_buffer_size = static_cast<uint32_t>(huge.size());
    properties.jpeg_source = &pieces;
    Picture corner(8, 8);
    properties.image_buffer = corner.samples.data();
    properties.image_width = properties.image_height = 8;
    properties.image_color = ZdcColor::kRgb;
    // 60000 x 8000 pixels at 4:2:0 are 11.25 million blocks, so at one bit each the data would
    // need about 1.4 MB, far more than a 48 x 48 picture's stream has. The shortfall is reported
    // like data that ends early, with a different status for files and for memory.
    EXPECT_EQ(zdcRead(properties, type), type == ZdcIOType::kReadFile ? -23 : -21);
    zdcFree(properties);
  }
  const size_t scan = MarkerPositions(huge, 0xDA).front();
  // The slack of 200 bytes covers two pieces past the first scan marker.
  EXPECT_LT(reached, scan + 200) << "of " << huge.size() << " bytes";

  // A flat picture: a bit or two for each block in the DC scans, next to nothing after them.
  const Picture flat(2048, 2048, 3, 128);
  JpegFixtureSettings settings;
  settings.progressive = true;
  const Bytes stream = EncodeJpegFixture(flat, settings);
  // 65536 luma blocks and half as many chroma blocks make 98304. The check below makes sure that
  // the stream really is sparse, under 3 bits a block, so that it comes near the limit for
  // refusal.
  const size_t blocks = 2048 / 8 * 2048 / 8 * 3 / 2;
  EXPECT_LT(stream.size() * 8, 3 * blocks);
  const Decoded ours = DecodeOurs(stream);
  ASSERT_EQ(ours.status, 0) << zdcGetErrorText(ours.status);
  // Equality can be asked for because grey 128 becomes zero after JPEG's level shift: all
  // coefficients are zero and nothing is lost to rounding.
  EXPECT_EQ(ours.picture, flat);
}

// An embedded thumbnail's markers inside an APP segment are skipped by the segment's length.
TEST(CorruptStream, SegmentsAreSkippedByTheirLength) {
  const Bytes inner = TissueStream(16, 16, 1, 1);
  const Bytes outer = TissueStream(48, 32, 2, 2);
  Bytes stream(outer.begin(), outer.begin() + 2);
  // The length includes its own two bytes and must fit in 16 bits, which holds for a 16 x 16
  // picture.
  const size_t length = inner.size() + 2;
  stream.insert(stream.end(),
                {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  stream.insert(stream.end(), inner.begin(), inner.end());
  stream.insert(stream.end(), {0xFF, 0xFF});  // Fill bytes before the next marker.
  stream.insert(stream.end(), outer.begin() + 2, outer.end());
  const Decoded ours = DecodeOurs(stream);
  ASSERT_EQ(ours.status, 0);
  // A reader that searched for markers byte by byte would meet the thumbnail's frame first and
  // report a width of 16.
  EXPECT_EQ(ours.picture.width, 48);
  EXPECT_EQ(ours.picture, DecodeOurs(outer).picture);
}

// A progressive stream cut after its first scans still gives the picture those scans hold.
TEST(CorruptStream, UnfinishedProgressiveStreamYieldsItsScans) {
  const Bytes stream = TissueStream(120, 80, 2, 2, 0, true);
  const std::vector<size_t> scans = MarkerPositions(stream, 0xDA);
  ASSERT_GE(scans.size(), 4u);
  // Cutting at the fourth scan marker keeps three whole scans, and the end marker added next
  // closes the stream properly, so it is unfinished but not truncated.
  Bytes partial(stream.begin(), stream.begin() + static_cast<long>(scans[3]));
  partial.insert(partial.end(), {0xFF, 0xD9});
  const Decoded full = DecodeOurs(stream);
  const Decoded early = DecodeOurs(partial);
  ASSERT_EQ(early.status, 0) << zdcGetErrorText(early.status);
  const double psnr = Psnr(early.picture, full.picture);
  EXPECT_GT(psnr, 20.0);
  // The upper bound shows that the cut removed something. One sample off by 1 among the 28800
  // already gives about 93 dB, so 99 is beyond reach unless the pictures are equal.
  EXPECT_LT(psnr, 99.0);
}

TEST(ReadOnEveryProcessor, GivesTheScalarPixels) {
  const Bytes stream = TissueStream(133, 77, 2, 2);
  const Bytes grey = EncodeJpegFixture(TissuePicture(61, 33, 1, 2));
  // Declared outside the lambda so that the scalar pixels last for the processors that follow.
  Picture expected;
  Picture expected_half;
  Picture expected_grey;
  ForEachProcessor([&](kit::Processor processor) {
    const Decoded full = DecodeOurs(stream);
    const Decoded half = DecodeOurs(stream, ZdcIOType::kReadHalfMemory);
    const Decoded mono = DecodeOurs(grey, ZdcIOType::kReadMemory, 1);
    ASSERT_EQ(full.status, 0);
    // Relies on the scalar processor being visited first: until then the expected pictures are
    // empty and a comparison with them would fail.
    if (processor == kit::Processor::kScalar) {
      expected = full.picture;
      expected_half = half.picture;
      expected_grey = mono.picture;
    }
    EXPECT_EQ(full.picture, expected) << static_cast<int>(processor);
    EXPECT_EQ(half.picture, expected_half) << static_cast<int>(processor);
    EXPECT_EQ(mono.picture, expected_grey) << static_cast<int>(processor);
  });
}

// Streams of RGB samples pass to the pixels without a colour transform or up-sampling: every
// processor gives the scalar pixels, in both channel orders and in regions, within a unit of the
// reference decoder's.
TEST(ReadOnEveryProcessor, RgbSamplesGiveTheScalarPixels) {
  JpegFixtureSettings settings;
  settings.rgb_samples = true;
  const Bytes stream = EncodeJpegFixture(TissuePicture(133, 77, 3, 9), settings);
  const Picture reference = DecodeJpegFixture(stream);
  // Odd left and top edges start the region inside a block, and its size is 117 x 65.
  const ZdcRect region{13, 5, 130, 70};
  Picture expected;
  ForEachProcessor([&](kit::Processor processor) {
    const Decoded rgb = DecodeOurs(stream);
    ASSERT_EQ(rgb.status, 0);
    if (processor == kit::Processor::kScalar) expected = rgb.picture;
    EXPECT_EQ(rgb.picture, expected) << static_cast<int>(processor);
    EXPECT_LE(MaxDifference(rgb.picture, reference), 1);
    const Decoded part = DecodeOurs(stream, ZdcIOType::kReadMemory, 3, region);
    ASSERT_EQ(part.status, 2);
    EXPECT_EQ(part.picture, Crop(expected, 13, 5, 117, 65)) << static_cast<int>(processor);
    JPEG_PROPERTIES properties;
    zdcInit(properties);
    properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
    properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
    Picture bgr(133, 77);
    properties.image_buffer = bgr.samples.data();
    properties.image_width = bgr.width;
    properties.image_height = bgr.height;
    properties.image_channels = 3;
    properties.image_color = ZdcColor::kBgr;
    ASSERT_EQ(zdcRead(properties, ZdcIOType::kReadMemory), 0);
    zdcFree(properties);
    // Blue comes first here, so sample i must equal sample i + 2 of the RGB picture, with green in
    // the same place. Stepping by 3 through the whole buffer relies on rows that follow one
    // another without padding.
    for (size_t i = 0; i < bgr.samples.size(); i += 3) {
      ASSERT_EQ(bgr.samples[i], expected.samples[i + 2]) << static_cast<int>(processor) << " " << i;
      ASSERT_EQ(bgr.samples[i + 1], expected.samples[i + 1]);
      ASSERT_EQ(bgr.samples[i + 2], expected.samples[i]);
    }
  });
}

// Row positions from an index are taken only for rows that begin a restart interval; a wrong
// position for any other row cannot mislead the decoder.
TEST(RegionRead, RowOffsetsOnlyForRowsThatBeginAnInterval) {
  const Bytes stream = TissueStream(96, 96, 1, 1, 8);  // 12 MCUs per row, intervals of 8.
  const Decoded whole = DecodeOurs(stream);
  const std::vector<uint64_t> data_offsets = FindRestartOffsets(stream);
  // Rows 0, 2, 4 ... begin intervals 0, 3, 6 ...; the odd rows get nonsense.
  std::vector<uint64_t> rows;
  rows.reserve(12);
  for (int row = 0; row < 12; ++row) {
    // Row r begins at MCU 12r, which is a multiple of 8 only for even r, and then starts interval
    // 12r / 8, or 3 for each pair of rows. Row 4 begins at MCU 48, the start of interval 6.
    rows.push_back(row % 2 == 0 ? data_offsets[static_cast<size_t>(row / 2) * 3] : 5);
  }
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  uint8_t probe[3];
  properties.image_buffer = probe;
  properties.image_width = properties.image_height = 1;
  properties.image_color = ZdcColor::kRgb;
  // The parameters are read before the row offsets are handed over. The one-pixel buffer serves
  // this read alone, since the helper sets its own for each region.
  ASSERT_EQ(zdcRead(properties, ZdcIOType::kReadParamsMemory), 0);
  ASSERT_EQ(zdcSetRowOffsets(properties, rows), 0);
  // The first region starts in row 3, whose offset is nonsense, so the decoder has to start from
  // an earlier row. The second starts in row 8, which begins interval 12 and has a usable offset.
  ExpectRegionsOfOneRecord(properties, whole.picture, {{8, 24, 40, 40}, {0, 64, 96, 80}});
  zdcFree(properties);
}

TEST(Statuses, TextsAndChecks) {
  EXPECT_STREQ(zdcGetErrorText(0), "Success");
  EXPECT_STREQ(zdcGetErrorText(-99), "Reserved");
  EXPECT_STREQ(zdcGetErrorText(-50), "Unknown error code");
  EXPECT_STREQ(zdcGetErrorText(3), "Unknown error code");
  EXPECT_STREQ(zdcGetErrorText(-28), "Output buffer too small");
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  // The record is fresh from zdcInit; a type outside the known ones and a read with no buffers
  // give the same status.
  EXPECT_EQ(zdcRead(properties, static_cast<ZdcIOType>(22)), -8);
  EXPECT_EQ(zdcRead(properties, ZdcIOType::kReadMemory), -8);  // No buffer.
  properties.jpeg_file_name = "/nonexistent/picture.jpg";
  uint8_t pixel[3];
  properties.image_buffer = pixel;
  properties.image_width = properties.image_height = 1;
  EXPECT_EQ(zdcRead(properties, ZdcIOType::kReadFile), -10);
  properties.image_color = ZdcColor::kGrey;
  properties.image_channels = 1;
  // The name of the missing file is still set, so getting -27 and not -10 shows that this refusal
  // does not depend on opening the file.
  EXPECT_EQ(zdcRead(properties, ZdcIOType::kReadThumbnailFile), -27);
  zdcFree(properties);
}

}  // namespace

namespace {

// Damaged streams are decoded or refused, never read or written out of bounds (run under ASan).
TEST(CorruptStream, RandomDamageIsSurvived) {
  // A baseline stream with restarts, a progressive one and a grey one, so that damage reaches
  // different decoding paths. The fixed seed below repeats the same damage on each run.
  const Bytes streams[] = {TissueStream(67, 45, 2, 2, 3), TissueStream(67, 45, 2, 1, 0, true),
                           EncodeJpegFixture(TissuePicture(33, 17, 1, 4))};
  std::mt19937 random(12);
  int refused = 0;
  for (const Bytes& stream : streams) {
    for (int round = 0; round < 150; ++round) {
      Bytes damaged = stream;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        // Indexes start at 2, so the start marker survives and the damage gets past the first
        // check. A new byte may happen to equal the old one.
        damaged[2 + random() % (damaged.size() - 2)] = static_cast<uint8_t>(random());
      }
      // About one round in four also cuts the stream, to between 2 bytes and one less than its
      // full length.
      if (random() % 4 == 0) damaged.resize(2 + random() % (damaged.size() - 2));
      for (ZdcIOType type : {ZdcIOType::kReadMemory, ZdcIOType::kReadQuarterMemory}) {
        // The grey stream is also read into three channels here, a mismatch that the decoder has
        // to handle or refuse.
        const Decoded decoded = DecodeOurs(damaged, type, 3);
        refused += decoded.status < 0;
      }
    }
  }
  // Any single decode may succeed or fail; this only makes sure that the damage was enough for
  // some of the 900 to be refused.
  EXPECT_GT(refused, 0);
}

}  // namespace
