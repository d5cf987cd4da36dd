/*
 * Encodes synthetic pictures as JPEG streams and checks that the indexed image class decodes them
 * like the reference decoder, whole, by region, at reduced scales and on every instruction set. A
 * case is encoded once per test, opened over an in-memory file with or without a restart index,
 * rendered into an RGB canvas and turned into a Picture for comparison. Other tests hand the image
 * a JPEG destination instead of a canvas, where aligned regions may keep the stream's own blocks.
 * The remaining tests cover how much of the file is read, how damaged indexes and streams are
 * refused, and the index classes on their own.
 */
#include "jpeg/indexed/indexed_jpeg_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>

#include "foundation/error_matchers.h"
#include "image/property_keys.h"
#include "jpeg/images/jpeg_buffer_image.h"
#include "jpeg/indexed/jpeg_fixtures.h"
#include "support/jpeg_fixture.h"
#include "support/memory_file.h"
#include "support/processors.h"

namespace {

using jpeg_fixtures::ToPicture;

// The luma sampling factors h and v set the MCU size, 8h x 8v pixels for colour. A restart
// interval counts MCUs, and 0 means the stream has no restart markers.
struct Case {
  const char* name;
  int width, height, channels, h, v, restart;
};

// Restart intervals meet the MCU rows in different ways. At 4:2:0 a width of 320 gives 20 MCUs, so
// an interval of 20 is exactly one row, while 301 gives 19 MCUs, so intervals of 5 run across row
// ends.
const Case kCases[] = {
    {"444", 333, 201, 3, 1, 1, 0},
    {"444_restart", 333, 201, 3, 1, 1, 7},
    {"422_restart", 307, 190, 3, 2, 1, 4},
    {"420", 257, 263, 3, 2, 2, 0},
    {"420_restart_row", 320, 160, 3, 2, 2, 20},
    {"420_restart_odd", 301, 177, 3, 2, 2, 5},
    {"grey", 211, 99, 1, 1, 1, 0},
    {"grey_restart", 211, 99, 1, 1, 1, 9},
};

Bytes Encode(const Case& c, uint32_t seed = 3) {
  JpegFixtureSettings settings;
  settings.luma_h = c.h;
  settings.luma_v = c.v;
  settings.restart_mcus = c.restart;
  return EncodeJpegFixture(TissuePicture(c.width, c.height, c.channels, seed), settings);
}

// An image over the stream; with `indexed` the restart offsets found in it are its index.
std::unique_ptr<qvxIndexedJpegImage> Open(const Bytes& stream, bool indexed,
                                          ReadLog* log = nullptr) {
  // The index keeps a raw pointer to this file, so it has to be built before the file is moved
  // into the image. Moving the unique_ptr leaves the file at the same address, so the pointer
  // stays valid.
  auto file = std::make_unique<MemoryFile>(stream, log);
  std::unique_ptr<qvxJpegIndex> index;
  if (indexed) {
    index = std::make_unique<qvxRstMarkerIndex>(
        file.get(),
        std::make_unique<MemoryFile>(jpeg_fixtures::LowWords(FindRestartOffsets(stream))), nullptr,
        0);
  }
  // The size passed here is 0 x 0; the image takes its real size from the stream.
  return std::make_unique<qvxIndexedJpegImage>(std::move(file), std::move(index), qvxSize{0, 0});
}

// The scale is not passed on its own: it is the ratio of the source rectangle to width x height,
// so callers must keep that ratio exact for the scale they mean.
Picture Region(qvxImage& image, qvxRect source, int width, int height) {
  qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(width, height);
  image.ScaleFromROIToROI(canvas, source, canvas.GetBounds(), qvxEmptyOptions());
  return ToPicture(canvas);
}

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DecodesLikeTheReference : public testing::TestWithParam<Case> {};

TEST_P(DecodesLikeTheReference, WholeImageWithAndWithoutIndex) {
  const Case& c = GetParam();
  const Bytes stream = Encode(c);
  const Picture expected = AsRgb(DecodeJpegFixture(stream));
  for (bool indexed : {false, true}) {
    // Without restart markers there are no offsets to build an index from.
    if (indexed && c.restart == 0) continue;
    auto image = Open(stream, indexed);
    qvxRawBufferImage canvas;
    image->ConvertTo(canvas, qvxEmptyOptions());
    ASSERT_EQ(canvas.GetPixelSize(), (qvxSize{c.width, c.height}));
    qvxRawBufferImage rgb = jpeg_fixtures::RgbCanvas(c.width, c.height);
    // Pasting into an RGB canvas gives grey images three channels too, so they compare with the
    // AsRgb reference.
    rgb.Paste(canvas, qvxEmptyOptions());
    const Picture ours = ToPicture(rgb);
    std::printf("%s%s: max difference %d, PSNR %.1f dB\n", c.name, indexed ? " indexed" : "",
                MaxDifference(ours, expected), Psnr(ours, expected));
    // The two limits catch different faults. An error of 4 in every sample would pass this one,
    // yet gives only about 36 dB and fails the next.
    EXPECT_LE(MaxDifference(ours, expected), 4) << c.name << (indexed ? " indexed" : "");
    EXPECT_GE(Psnr(ours, expected), 46.0) << c.name << (indexed ? " indexed" : "");
  }
}

TEST_P(DecodesLikeTheReference, AnyRegionAtAnyScaleIsTheCropOfTheWhole) {
  const Case& c = GetParam();
  const Bytes stream = Encode(c);
  auto image = Open(stream, c.restart != 0);
  // The fixed seed draws the same regions on every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int scale : {1, 2, 4, 8}) {
    // Rounding down drops the columns and rows that do not fill a reduced pixel, which keeps the
    // ratio whole: 333 at 1/8 gives 41, read from 328 source columns.
    const int whole_w = c.width / scale;
    const int whole_h = c.height / scale;
    const Picture whole =
        Region(*image, {0, 0, whole_w * scale, whole_h * scale}, whole_w, whole_h);
    if (scale > 1) {
      // Our reduced samples are box means of the full transform.
      const Picture reference =
          Crop(Shrink(AsRgb(DecodeJpegFixture(stream)), scale), 0, 0, whole_w, whole_h);
      EXPECT_LE(MaxDifference(whole, reference), 4) << c.name << " 1/" << scale;
      EXPECT_GE(Psnr(whole, reference), 40.0) << c.name << " 1/" << scale;
    }
    for (int trial = 0; trial < 12; ++trial) {
      // The draws keep every region non-empty and inside the whole: x is at most whole_w - 1, and
      // w is at most whole_w - x. With whole_w 41 and x 40, w can only be 1.
      const int x = static_cast<int>(random() % whole_w);
      const int y = static_cast<int>(random() % whole_h);
      const int w = 1 + static_cast<int>(random() % (whole_w - x));
      const int h = 1 + static_cast<int>(random() % (whole_h - y));
      const Picture region =
          Region(*image, {x * scale, y * scale, (x + w) * scale, (y + h) * scale}, w, h);
      // Equality is exact, not within a tolerance: a pixel must not depend on where the region
      // around it starts.
      EXPECT_EQ(region, Crop(whole, x, y, w, h))
          << c.name << " 1/" << scale << " at " << x << "," << y << " " << w << "x" << h;
    }
  }
}

// Every instruction set gives the scalar one's pixels at every scale, also for regions that start
// inside an MCU row, where the blocks to their left are read past, not stored.
TEST_P(DecodesLikeTheReference, EveryProcessorGivesTheScalarPixels) {
  const Case& c = GetParam();
  const Bytes stream = Encode(c, 12);
  const auto image = Open(stream, c.restart > 0);
  for (int scale : {1, 2, 4, 8}) {
    const int w = c.width / scale / 2 + 1;
    const int h = c.height / scale / 2 + 1;
    // Setting the lowest bit makes the start odd, so it never falls on an MCU boundary: 320 / 3 is
    // 106, which becomes 107. The region still ends inside the image, since it spans about half of
    // it from a third across and a quarter down.
    const int left = (c.width / 3) | 1;
    const int top = (c.height / 4) | 1;
    const qvxRect source{left, top, left + w * scale, top + h * scale};
    Picture expected;
    ForEachProcessor([&](kit::Processor processor) {
      const Picture region = Region(*image, source, w, h);
      // Expected is filled only on the scalar processor's turn, so that turn must come first for
      // the others to be held against its pixels.
      if (processor == kit::Processor::kScalar) expected = region;
      EXPECT_EQ(region, expected) << c.name << " 1/" << scale << " on "
                                  << static_cast<int>(processor);
    });
  }
}

TEST_P(DecodesLikeTheReference, PassthroughDecodesToTheSourcePixels) {
  const Case& c = GetParam();
  const Bytes stream = Encode(c);
  auto image = Open(stream, c.restart != 0);
  const Picture expected = AsRgb(DecodeJpegFixture(stream));
  const int mcu_w = 8 * c.h;
  const int mcu_h = 8 * c.v;
  // The first rectangle starts one MCU in from both edges, but its 97 x 61 size ends inside an
  // MCU. Only the top left corner has to be aligned for the blocks to be kept.
  for (const qvxRect& rect :
       {qvxRect{mcu_w, mcu_h, mcu_w + 97, mcu_h + 61}, qvxRect{0, 0, c.width, c.height}}) {
    const int w = static_cast<int>(rect.Width());
    const int h = static_cast<int>(rect.Height());
    qvxJpegBufferImage destination;
    destination.Prepare({w, h});
    image->ScaleFromROIToROI(destination, rect, destination.GetBounds(), qvxEmptyOptions());
    const qvxBuffer& copied = destination.GetBuffer();
    const Bytes copy(copied.Bytes().begin(), copied.Bytes().end());
    const Picture decoded = AsRgb(DecodeJpegFixture(copy));
    const Picture crop = Crop(expected, rect.left, rect.top, w, h);
    if (c.channels == 3) {
      // The stream's own blocks: exactly the source's pixels.
      EXPECT_EQ(decoded, crop) << c.name;
    } else {
      // Grey streams are decoded and encoded again.
      EXPECT_GE(Psnr(decoded, crop), 30.0) << c.name;
    }
  }
}

// The case name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Samplings, DecodesLikeTheReference, testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(IndexedJpegImage, PassthroughOnlyForMcuAlignedRegions) {
  const Case c{"420", 256, 128, 3, 2, 2, 4};
  const Bytes stream = Encode(c);
  auto image = Open(stream, true);
  qvxJpegBufferImage destination;
  destination.Prepare({64, 64});
  // MCUs are 16 pixels wide here, so a left edge of 8 lies in the middle of one and whole blocks
  // cannot be copied.
  image->ScaleFromROIToROI(destination, {8, 0, 72, 64}, destination.GetBounds(), qvxEmptyOptions());
  const Bytes copy(destination.GetBuffer().Bytes().begin(), destination.GetBuffer().Bytes().end());
  // Decoded and encoded again: close to the source, not its blocks.
  const Picture decoded = DecodeJpegFixture(copy);
  EXPECT_GE(Psnr(decoded, Crop(DecodeJpegFixture(stream), 8, 0, 64, 64)), 30.0);
}

TEST(IndexedJpegImage, FullScaleReadsOneRowOfIntervalsAtATime) {
  const Case c{"444", 1024, 512, 3, 1, 1, 16};
  const Bytes stream = Encode(c);
  const std::vector<uint64_t> offsets = FindRestartOffsets(stream);
  ReadLog log;
  auto image = Open(stream, true, &log);
  image->EnsureJpegIndex();
  // Clearing the log after the index is ready leaves the header and index reads out of the counts
  // below.
  log = {};
  Region(*image, {256, 64, 768, 320}, 512, 256);
  // A row of the region is 64 MCUs: four intervals.
  uint64_t widest = 0;
  // Takes the longest run of four consecutive intervals anywhere in the stream, as an upper bound
  // for one read.
  for (size_t i = 0; i + 4 < offsets.size(); ++i)
    widest = std::max(widest, offsets[i + 4] - offsets[i]);
  EXPECT_LE(log.largest, widest);
  // The region covers half the columns and half the rows, so about a quarter of the stream is
  // needed. Reading full rows would take about half.
  EXPECT_LT(log.total, stream.size() / 2);
}

TEST(IndexedJpegImage, IndexIsHeldAgainstTheStream) {
  const Case c{"444", 128, 64, 3, 1, 1, 4};
  const Bytes stream = Encode(c);
  std::vector<uint64_t> offsets = FindRestartOffsets(stream);
  ASSERT_GT(offsets.size(), 8u);
  struct Tamper {
    const char* name;
    void (*apply)(std::vector<uint64_t>&);
  };
  // The 16 x 16 region needs only intervals 0 and 4, yet a swap of entries 2 and 3 or a bad last
  // entry must fail as well, so the whole index is checked. Erasing entry 1 puts an offset that
  // follows RST1 where RST0 is expected.
  const Tamper tampers[] = {
      {"shifted", [](std::vector<uint64_t>& o) { o[1] += 1; }},
      {"swapped", [](std::vector<uint64_t>& o) { std::swap(o[2], o[3]); }},
      {"past the end", [](std::vector<uint64_t>& o) { o.back() += 1u << 20; }},
      {"wrong marker", [](std::vector<uint64_t>& o) { o.erase(o.begin() + 1); }},
  };
  for (const Tamper& tamper : tampers) {
    std::vector<uint64_t> bad = offsets;
    tamper.apply(bad);
    auto file = std::make_unique<MemoryFile>(stream);
    auto index = std::make_unique<qvxRstMarkerIndex>(
        file.get(), std::make_unique<MemoryFile>(jpeg_fixtures::LowWords(bad)), nullptr, 0);
    qvxIndexedJpegImage image(std::move(file), std::move(index), {128, 64});
    qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(16, 16);
    // The second use must fail like the first: a refused index may not count as checked
    // afterwards.
    for (int use = 0; use < 2; ++use) {
      EXPECT_QVX_ERROR(
          image.ScaleFromROIToROI(canvas, {0, 0, 16, 16}, canvas.GetBounds(), qvxEmptyOptions()),
          1032, "invalid image signature");
    }
  }
  // The untouched index decodes, and agrees with the whole-stream road.
  auto indexed = Open(stream, true);
  auto plain = Open(stream, false);
  EXPECT_EQ(Region(*indexed, {40, 8, 100, 60}, 60, 52), Region(*plain, {40, 8, 100, 60}, 60, 52));
}

TEST(RstMarkerIndex, EntriesAndWords) {
  Bytes stream(100, 0);
  MemoryFile file(stream);
  // Low words 8 bytes, high 4: the high array is too short and counts as zeros.
  qvxRstMarkerIndex index(&file, std::make_unique<MemoryFile>(Bytes{10, 0, 0, 0, 20, 0, 0, 0, 7}),
                          std::make_unique<MemoryFile>(Bytes{1, 0, 0, 0}), 5);
  // Entries 0 and 1 only: entry 1 must follow an RST0 marker.
  file.Contents()[18] = 0xFF;
  // The marker takes bytes 18 and 19, directly before entry 1's offset of 20. The ninth byte of
  // the low words is no complete entry, so lookups from 2 on give the file size, 100.
  file.Contents()[19] = 0xD0;
  EXPECT_EQ(index.GetEntryOffset(0), 10);
  EXPECT_EQ(index.GetEntryOffset(1), 20);
  EXPECT_EQ(index.GetEntryOffset(2), 100);
  EXPECT_EQ(index.GetEntryOffset(1000), 100);
  // The answer is the restart interval passed in, not the 5 given to the constructor.
  EXPECT_EQ(index.GetMcusPerEntry(6), 6);
  EXPECT_QVX_ERROR(index.GetMcusPerEntry(0), 1025, "invalid restart interval");

  // One entry spans the whole scan: index 0 gives its start and every later index its end. An
  // interval of 0 is valid here and yields the MCU count of 77.
  qvxWholeJpegIndex whole(623, 5000, 77);
  EXPECT_EQ(whole.GetEntryOffset(0), 623);
  EXPECT_EQ(whole.GetEntryOffset(1), 5000);
  EXPECT_EQ(whole.GetEntryOffset(1000), 5000);
  EXPECT_EQ(whole.GetMcusPerEntry(0), 77);
}

TEST(IndexedJpegImage, ReducedScalesConvertWithTheirOwnRounding) {
  // Mid-grey decodes to samples of exactly 0, which the full-scale conversion makes 128, 128,
  // 128 and the reduced one 127, 127, 128. A reduced MCU of 8 x 8 keeps the full-scale one.
  struct Scaled {
    int h, v, scale;
    uint8_t r, g, b;
  };
  // The reduced MCU decides the rounding, not the scale alone. At 1/2, 2x2 sampling leaves 16 / 2
  // = 8 in both directions and keeps 128, while 2x1 leaves 8 x 4 and gives 127.
  const Scaled cases[] = {
      {1, 1, 1, 128, 128, 128}, {1, 1, 2, 127, 127, 128}, {1, 1, 8, 127, 127, 128},
      {2, 1, 2, 127, 127, 128}, {2, 1, 4, 127, 127, 128}, {2, 2, 1, 128, 128, 128},
      {2, 2, 2, 128, 128, 128}, {2, 2, 4, 127, 127, 128}, {2, 2, 8, 127, 127, 128},
  };
  for (const Scaled& c : cases) {
    JpegFixtureSettings settings;
    settings.luma_h = c.h;
    settings.luma_v = c.v;
    auto image = Open(EncodeJpegFixture(Picture(64, 64, 3, 128), settings), false);
    const int side = 64 / c.scale;
    const Picture region = Region(*image, {0, 0, 64, 64}, side, side);
    Picture expected(side, side);
    for (int i = 0; i < side * side; ++i) {
      expected.samples[3 * i] = c.r;
      expected.samples[3 * i + 1] = c.g;
      expected.samples[3 * i + 2] = c.b;
    }
    EXPECT_EQ(region, expected) << c.h << "x" << c.v << " at 1/" << c.scale;
  }
}

TEST(IndexedJpegImage, LayoutsWithoutBlockDecodersAreRefusedBeforeDecoding) {
  const Case c{"440", 64, 64, 3, 1, 2, 0};
  auto image = Open(Encode(c), false);
  qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(8, 8);
  // The fill is a sentinel: if it is still there after the error, the layout was refused before
  // pixels were written.
  canvas.FillBuffer(0x5A);
  EXPECT_QVX_ERROR(
      image->ScaleFromROIToROI(canvas, {0, 0, 64, 64}, canvas.GetBounds(), qvxEmptyOptions()), 1025,
      "unsupported sampling layout");
  EXPECT_EQ(canvas.GetPixelAddress({3, 3})[0], 0x5A);
}

TEST(IndexedJpegImage, DataThatEndsEarlyIsAnError) {
  const Case c{"444", 128, 128, 3, 1, 1, 0};
  Bytes stream = Encode(c);
  // With neither restart markers nor an index, the missing half shows only when the decoder runs
  // out of data.
  stream.resize(stream.size() / 2);
  auto image = Open(stream, false);
  qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(128, 128);
  EXPECT_QVX_ERROR(
      image->ScaleFromROIToROI(canvas, {0, 0, 128, 128}, canvas.GetBounds(), qvxEmptyOptions()),
      1025);
}

TEST(IndexedJpegImage, ReportsItself) {
  auto image = Open(Encode({"444", 40, 30, 3, 1, 1, 0}), false);
  EXPECT_EQ(image->GetMetadata(qvxImageKey::kCompressionType, qvxEmptyOptions()).ToString(),
            "JPEG");
  EXPECT_EQ(image->GetNoChannels(), 3);
  image->EnsureJpegIndex();
  EXPECT_EQ(image->GetPixelSize(), (qvxSize{40, 30}));
}

}  // namespace
