// MCU-row entries of the JPEG file image: reads after the first start at the row they need,
// positions given from outside are taken only where a row begins a restart interval, and none of
// it changes a pixel, also with several threads reading one image.

#include <gtest/gtest.h>

#include <thread>

#include "jpeg/images/jpeg_file_image.h"
#include "jpeg/indexed/jpeg_fixtures.h"
#include "support/jpeg_fixture.h"
#include "support/memory_file.h"

namespace {

constexpr int kSide = 2048;
constexpr int kMcu = 16;  // 4:2:0
constexpr int kMcuRows = kSide / kMcu;

Picture Region(qvxJpegFileImage& image, qvxRect rect) {
  qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(rect.Width(), rect.Height());
  image.ScaleFromROIToROI(canvas, rect, canvas.GetBounds(), qvxEmptyOptions());
  return jpeg_fixtures::ToPicture(canvas);
}

// Bytes read by a region read.
uint64_t Cost(qvxJpegFileImage& image, ReadLog& log, qvxRect rect, Picture* pixels = nullptr) {
  const uint64_t before = log.total;
  Picture picture = Region(image, rect);
  if (pixels) *pixels = std::move(picture);
  return log.total - before;
}

const qvxRect kLow{64, 1900, 320, 2000};
const qvxRect kHigher{1000, 1500, 1200, 1580};

TEST(JpegRowEntries, ReadsAfterTheFirstStartAtTheRowTheyNeed) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(kSide, kSide, 3, 21));
  ReadLog log;
  qvxJpegFileImage image(std::make_unique<MemoryFile>(stream, &log));
  image.ReadHeader();
  EXPECT_EQ(image.GetNoMCURows(), static_cast<uint32_t>(kMcuRows));

  Picture first;
  const uint64_t walked = Cost(image, log, kLow, &first);
  Picture again;
  const uint64_t resumed = Cost(image, log, kLow, &again);
  Picture higher;
  const uint64_t above = Cost(image, log, kHigher, &higher);
  // The first read walks the rows above the region; the others only their own.
  EXPECT_GT(walked, stream.size() * 3 / 4);
  EXPECT_LT(resumed, walked / 4);
  EXPECT_LT(above, walked / 4);

  // A fresh image, which knows no entries, decodes the same pixels.
  qvxJpegFileImage fresh(std::make_unique<MemoryFile>(stream));
  EXPECT_EQ(again, first);
  EXPECT_EQ(Region(fresh, kLow), first);
  qvxJpegFileImage fresh_higher(std::make_unique<MemoryFile>(stream));
  EXPECT_EQ(Region(fresh_higher, kHigher), higher);
}

// Positions of every MCU row: exact where the row begins a restart interval, and one byte late
// (still rising) where it does not, which only decoding could find.
std::vector<uint64_t> RowOffsets(const Bytes& stream, int interval) {
  const std::vector<uint64_t> restarts = FindRestartOffsets(stream);
  std::vector<uint64_t> rows;
  const int per_row = kSide / kMcu;
  for (int row = 0; row < kMcuRows; ++row) {
    const int first = row * per_row;
    rows.push_back(first % interval == 0 ? restarts[static_cast<size_t>(first / interval)]
                                         : rows.back() + 1);
  }
  return rows;
}

TEST(JpegRowEntries, PositionsFromOutsideEnterOnlyRowsThatBeginAnInterval) {
  struct Case {
    JpegFixtureSettings settings;
    int interval;  // MCUs
  };
  // Every second row begins an interval; with 96 of 128 MCUs every third row does.
  const Case cases[] = {{{90, 2, true, 0}, 2 * kSide / kMcu}, {{90, 0, true, 96}, 96}};
  for (const Case& c : cases) {
    const Bytes stream = EncodeJpegFixture(TissuePicture(kSide, kSide, 3, 22), c.settings);
    qvxJpegFileImage walking(std::make_unique<MemoryFile>(stream));
    const Picture expected = Region(walking, kLow);

    ReadLog log;
    qvxJpegFileImage image(std::make_unique<MemoryFile>(stream, &log));
    image.SetRowOffsets(RowOffsets(stream, c.interval));
    Picture low;
    const uint64_t cost = Cost(image, log, kLow, &low);
    EXPECT_LT(cost, stream.size() / 4) << c.interval;
    EXPECT_EQ(low, expected) << c.interval;
    qvxJpegFileImage walking_higher(std::make_unique<MemoryFile>(stream));
    EXPECT_EQ(Region(image, kHigher), Region(walking_higher, kHigher)) << c.interval;
  }
}

TEST(JpegRowEntries, PositionsThatDoNotRiseAreNotTaken) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(kSide, kSide, 3, 23), {.restart_rows = 1});
  std::vector<uint64_t> rows = RowOffsets(stream, kSide / kMcu);
  // From row 10 on the positions fall back, past the stream's end at the last.
  for (size_t row = 10; row < rows.size(); ++row) rows[row] = rows[row - 10];
  rows.back() = stream.size() + 100;
  qvxJpegFileImage image(std::make_unique<MemoryFile>(stream));
  image.SetRowOffsets(rows);
  qvxJpegFileImage walking(std::make_unique<MemoryFile>(stream));
  EXPECT_EQ(Region(image, kLow), Region(walking, kLow));
}

TEST(JpegRowEntries, ThreadsReadingOneImageGetTheirOwnPixels) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(kSide, kSide, 3, 24));
  const qvxRect rects[] = {kLow, kHigher, {0, 0, 128, 64}, {1900, 500, 2048, 620}};
  std::vector<Picture> expected;
  for (const qvxRect& rect : rects) {
    qvxJpegFileImage single(std::make_unique<MemoryFile>(stream));
    expected.push_back(Region(single, rect));
  }
  qvxJpegFileImage shared(std::make_unique<MemoryFile>(stream));
  std::vector<int> mismatches(std::size(rects), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::size(rects); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        const size_t which = (t + static_cast<size_t>(round)) % std::size(rects);
        if (Region(shared, rects[which]) != expected[which]) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : mismatches) EXPECT_EQ(count, 0);
}

}  // namespace
