// What a slide costs as it grows: a ten-gigapixel file opens without reading pixel data and reads
// a region at its far end from the index alone, with the right pixels; a tile that is not drawn
// holds no state of its own beyond its two pointers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "formats/plain/jpeg2000_tile.h"
#include "image/file_types.h"
#include "image/raw_buffer_image.h"
#include "jpeg/images/jpeg_tile.h"
#include "support/jpeg_fixture.h"
#include "support/repeated_qvxi_fixture.h"

namespace {

// Counts the bytes read from a stretch of the file.
struct ReadCount {
  uint64_t begin = 0;
  uint64_t end = 0;
  std::atomic<uint64_t> inside{0};
  std::atomic<uint64_t> total{0};
};

class CountingAccessor final : public qvxFileAccessorBase {
 public:
  CountingAccessor(const RepeatedQvxiFile& file, ReadCount& count) : file_(file), count_(count) {}
  bool IsOpen() const override { return true; }
  uint32_t Read(void* buffer, uint32_t count, const std::string&) override {
    const uint64_t size = file_.Size();
    const uint64_t n = position_ >= size ? 0 : std::min<uint64_t>(count, size - position_);
    file_.Read(position_, {static_cast<uint8_t*>(buffer), static_cast<size_t>(n)});
    const uint64_t from = std::max(position_, count_.begin);
    const uint64_t to = std::min(position_ + n, count_.end);
    if (to > from) count_.inside += to - from;
    count_.total += n;
    position_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void*, uint32_t, const std::string&) override { return 0; }
  void Seek(int64_t offset, int origin) override {
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(position_)
                                       : static_cast<int64_t>(file_.Size());
    position_ = static_cast<uint64_t>(std::max<int64_t>(0, base + offset));
  }
  int64_t Tell() override { return static_cast<int64_t>(position_); }
  int64_t GetSize() override { return static_cast<int64_t>(file_.Size()); }
  void SetEof() override {}
  void Close() override {}

 private:
  const RepeatedQvxiFile& file_;
  ReadCount& count_;
  uint64_t position_ = 0;
};

class CountingFile final : public qvxFile {
 public:
  CountingFile(const RepeatedQvxiFile& file, ReadCount& count) : file_(file), count_(count) {}
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t) override {
    return std::make_unique<CountingAccessor>(file_, count_);
  }
  std::string GetName() const override { return "repeated.qvxi"; }

 private:
  const RepeatedQvxiFile& file_;
  ReadCount& count_;
};

TEST(ScannerGrowth, ATenGigapixelSlideOpensAndReadsFromItsIndexAlone) {
  constexpr int kIntervalMcus = 16;
  const Picture strip = TissuePicture(16 * kIntervalMcus, 16, 3, 7);
  const RepeatedQvxiFile file(strip, 163840, 61440, kIntervalMcus, 90);
  ReadCount count;
  count.begin = file.DataBegin();
  count.end = file.DataEnd();
  std::unique_ptr<qvxImage> slide = qvxOpenQvxiFile(std::make_unique<CountingFile>(file, count));
  ASSERT_EQ(slide->GetPixelSize(), (qvxSize{163840, 61440}));
  EXPECT_EQ(count.inside.load(), 0u);

  constexpr int kSide = 512;
  const qvxRect rect{150000, 60000, 150000 + kSide, 60000 + kSide};
  qvxRawBufferImage canvas({kSide, kSide}, kRgb24PixelFormat);
  slide->ScaleFromROIToROI(canvas, rect, canvas.GetBounds(), qvxEmptyOptions());
  // The region's own intervals: 32 MCU rows of 3 intervals, and no more than a few reads more.
  EXPECT_GT(count.inside.load(), 0u);
  EXPECT_LT(count.inside.load(), 1u << 20);

  // Every interval is the strip again.
  const Bytes stream = EncodeJpegFixture(strip, {90, 0, true, 0});
  const Picture decoded = DecodeJpegFixture(stream);
  Picture expected(kSide, kSide, 3);
  Picture ours(kSide, kSide, 3);
  for (int y = 0; y < kSide; ++y) {
    std::memcpy(ours.At(0, y), canvas.GetPixelAddress({0, y}), ours.Stride());
    for (int x = 0; x < kSide; ++x) {
      std::memcpy(expected.At(x, y),
                  decoded.At((rect.left + x) % decoded.width, (rect.top + y) % decoded.height), 3);
    }
  }
  EXPECT_GE(Psnr(ours, expected), 40.0);
}

// A tile that is not being drawn costs at most 128 bytes: decoder state lives only while it is
// drawn, and an image without metadata or children carries none.
static_assert(sizeof(qvxJpegTile) <= 128);
static_assert(sizeof(qvxJpeg2000Tile) <= 128);

}  // namespace
