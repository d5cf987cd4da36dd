// What a slide costs as it grows: a ten-gigapixel file opens without reading pixel data and reads
// a region at its far end from the index alone, with the right pixels; a tile that is not drawn
// holds no state of its own beyond its two pointers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>

#include "formats/plain/jpeg2000_tile.h"
#include "formats/scanner/qvxi_reader.h"
#include "image/file_types.h"
#include "image/raw_buffer_image.h"
#include "jpeg/images/jpeg_tile.h"
#include "jpeg/indexed/indexed_jpeg_image.h"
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
  const Bytes stream = EncodeJpegFixture(strip);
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

// A file of any size that holds a few runs of bytes and zeros elsewhere.
class SparseFile final : public qvxFile {
 public:
  explicit SparseFile(uint64_t size) : size_(size) {}
  void Put(uint64_t at, const Bytes& bytes) { runs_[at] = bytes; }
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t) override {
    return std::make_unique<Accessor>(*this);
  }
  std::string GetName() const override { return "sparse.qvxi"; }

 private:
  class Accessor final : public qvxFileAccessorBase {
   public:
    explicit Accessor(const SparseFile& file) : file_(file) {}
    bool IsOpen() const override { return true; }
    uint32_t Read(void* buffer, uint32_t count, const std::string&) override {
      const uint64_t n =
          position_ >= file_.size_ ? 0 : std::min<uint64_t>(count, file_.size_ - position_);
      auto* out = static_cast<uint8_t*>(buffer);
      std::memset(out, 0, n);
      for (const auto& [at, bytes] : file_.runs_) {
        const uint64_t from = std::max(at, position_);
        const uint64_t to = std::min(at + bytes.size(), position_ + n);
        if (to > from) std::memcpy(out + (from - position_), bytes.data() + (from - at), to - from);
      }
      position_ += n;
      return static_cast<uint32_t>(n);
    }
    uint32_t Write(const void*, uint32_t, const std::string&) override { return 0; }
    void Seek(int64_t offset, int origin) override {
      const int64_t base = origin == 0   ? 0
                           : origin == 1 ? static_cast<int64_t>(position_)
                                         : static_cast<int64_t>(file_.size_);
      position_ = static_cast<uint64_t>(std::max<int64_t>(0, base + offset));
    }
    int64_t Tell() override { return static_cast<int64_t>(position_); }
    int64_t GetSize() override { return static_cast<int64_t>(file_.size_); }
    void SetEof() override {}
    void Close() override {}

   private:
    const SparseFile& file_;
    uint64_t position_ = 0;
  };

  uint64_t size_;
  std::map<uint64_t, Bytes> runs_;
};

Bytes Little(uint64_t value, int size) {
  Bytes out;
  for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

// A classic file with the high-word extension whose one JPEG level stores a byte count that lost
// its high bits: the restart index says how far the stream really reaches. An index of one
// interval keeps its words in the entries.
uint64_t RepairedLength(uint64_t file_size, uint64_t byte_count, uint64_t last_restart,
                        bool one_interval = false) {
  constexpr uint64_t kIfd = 0x100, kStream = 0x1000, kLow = 0x2000, kHigh = 0x3000;
  SparseFile file(file_size);
  file.Put(0, {'I', 'I', 42, 0, static_cast<uint8_t>(kIfd), static_cast<uint8_t>(kIfd >> 8), 0, 0,
               0, 0, 0, 0});
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const Entry entries[] = {
      {256, 4, 1, 64},
      {257, 4, 1, 16},
      {259, 3, 1, 7},
      {273, 4, 1, kStream},
      {277, 3, 1, 3},
      {278, 4, 1, 16},
      {279, 4, 1, static_cast<uint32_t>(byte_count)},
      {65421, 9, 1, 40},
      one_interval ? Entry{65426, 4, 1, static_cast<uint32_t>(last_restart)}
                   : Entry{65426, 4, 2, kLow},
      {65428, 4, 1, 0x5eed5eed},
      one_interval ? Entry{65432, 4, 1, static_cast<uint32_t>(last_restart >> 32)}
                   : Entry{65432, 4, 2, kHigh},
  };
  Bytes ifd = Little(std::size(entries), 2);
  for (const auto& e : entries) {
    for (const Bytes& part :
         {Little(e.tag, 2), Little(e.type, 2), Little(e.count, 4), Little(e.value, 4)}) {
      ifd.insert(ifd.end(), part.begin(), part.end());
    }
  }
  // Next offset, its high half, and one high word per entry: all 0.
  ifd.resize(ifd.size() + 8 + 4 * std::size(entries), 0);
  file.Put(kIfd, ifd);
  Bytes low = Little(0x10, 4);
  const Bytes last_low = Little(last_restart & 0xFFFFFFFF, 4);
  low.insert(low.end(), last_low.begin(), last_low.end());
  file.Put(kLow, low);
  Bytes high = Little(0, 4);
  const Bytes last_high = Little(last_restart >> 32, 4);
  high.insert(high.end(), last_high.begin(), last_high.end());
  file.Put(kHigh, high);

  qvxQvxiReader reader(file);
  EXPECT_TRUE(reader.ReadNextIFD());
  const std::unique_ptr<qvxImage> level = reader.CreateLevelImage();
  const auto* indexed = dynamic_cast<const qvxIndexedJpegImage*>(level.get());
  if (!indexed) {
    ADD_FAILURE() << "the level is no indexed JPEG image";
    return 0;
  }
  return static_cast<uint64_t>(dynamic_cast<qvxFileRegion*>(indexed->GetFile())->GetLength());
}

TEST(ScannerGrowth, AStreamAbove4GiBRegainsTheByteCountThatLostItsHighBits) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  constexpr uint64_t kStep = 0xFFFFFFFF;  // not 2^32
  const struct {
    const char* name;
    uint64_t file_size, byte_count, last_restart, length;
  } cases[] = {
      {"once", 12 * kGiB, kGiB, 4 * kGiB + kGiB / 2, kGiB + kStep},
      {"twice", 12 * kGiB, kGiB, 5 * kGiB + kGiB / 2, kGiB + 2 * kStep},
      {"not needed", 12 * kGiB, kGiB, kGiB / 2, kGiB},
      // Never past the end of the file.
      {"at the file's end", 6 * kGiB, kGiB, 5 * kGiB + kGiB / 2, 6 * kGiB - 0x1000},
      // Files under 4 GiB have no high bits to lose.
      {"small file", 3 * kGiB, kGiB, 2 * kGiB, kGiB},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RepairedLength(c.file_size, c.byte_count, c.last_restart), c.length) << c.name;
  }
  EXPECT_EQ(RepairedLength(12 * kGiB, kGiB, 4 * kGiB + kGiB / 2, true), kGiB + kStep);
}

// A tile that is not being drawn costs at most 128 bytes: decoder state lives only while it is
// drawn, and an image without metadata or children carries none.
static_assert(sizeof(qvxJpegTile) <= 128);
static_assert(sizeof(qvxJpeg2000Tile) <= 128);

}  // namespace
