// Fixtures of the JPEG image tests and benchmarks: a file object over bytes in memory (which can
// count what is read from it), restart-marker offsets as a scanner stores them, and the pictures
// that regions of an image decode to.

#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/io/file.h"
#include "image/raw_buffer_image.h"
#include "support/picture.h"

namespace jpeg_fixtures {

struct ReadLog {
  uint64_t largest = 0;
  uint64_t total = 0;
};

class MemoryAccessor final : public qvxFileAccessorBase {
 public:
  MemoryAccessor(Bytes* bytes, ReadLog* log) : bytes_(bytes), log_(log) {}
  bool IsOpen() const override { return true; }
  uint32_t Read(void* buffer, uint32_t count, const std::string&) override {
    const uint64_t size = bytes_->size();
    const uint64_t n = position_ >= size ? 0 : std::min<uint64_t>(count, size - position_);
    if (n > 0) std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    if (log_ != nullptr) {
      log_->largest = std::max(log_->largest, n);
      log_->total += n;
    }
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void* buffer, uint32_t count, const std::string&) override {
    if (bytes_->size() < position_ + count) bytes_->resize(position_ + count);
    std::memcpy(bytes_->data() + position_, buffer, count);
    position_ += count;
    return count;
  }
  void Seek(int64_t offset, int origin) override {
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(position_)
                                       : static_cast<int64_t>(bytes_->size());
    position_ = static_cast<uint64_t>(std::max<int64_t>(0, base + offset));
  }
  int64_t Tell() override { return static_cast<int64_t>(position_); }
  int64_t GetSize() override { return static_cast<int64_t>(bytes_->size()); }
  void SetEof() override { bytes_->resize(position_); }
  void Close() override {}

 private:
  Bytes* bytes_;
  ReadLog* log_;
  uint64_t position_ = 0;
};

class MemoryFile final : public qvxFile {
 public:
  explicit MemoryFile(Bytes bytes, ReadLog* log = nullptr) : bytes_(std::move(bytes)), log_(log) {}
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t) override {
    return std::make_unique<MemoryAccessor>(&bytes_, log_);
  }
  std::string GetName() const override { return "memory.jpg"; }
  Bytes& Contents() { return bytes_; }

 private:
  Bytes bytes_;
  ReadLog* log_;
};

// The offsets' low words as a scanner stores them.
inline Bytes LowWords(const std::vector<uint64_t>& offsets) {
  Bytes words;
  for (uint64_t offset : offsets) {
    for (int i = 0; i < 4; ++i) words.push_back(static_cast<uint8_t>(offset >> (8 * i)));
  }
  return words;
}

inline qvxRawBufferImage RgbCanvas(int width, int height) {
  return qvxRawBufferImage({width, height}, kRgb24PixelFormat);
}

inline Picture ToPicture(const qvxRawBufferImage& image) {
  Picture picture(image.GetPixelWidth(), image.GetPixelHeight(), image.GetNoChannels());
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(picture.At(0, y), image.GetPixelAddress({0, y}), picture.Stride());
  }
  return picture;
}

}  // namespace jpeg_fixtures
