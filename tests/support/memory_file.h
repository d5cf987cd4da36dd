// Files over bytes in memory for the decoders' tests and benchmarks: named like a file that exists
// nowhere, so that a decoder reading by name instead of through the file object fails; writable,
// for images that save themselves; and able to count what is read from them.

#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "foundation/io/file.h"
#include "support/picture.h"

struct ReadLog {
  uint64_t largest = 0;  // the most bytes of one read
  uint64_t total = 0;
};

class MemoryAccessor final : public qvxFileAccessorBase {
 public:
  MemoryAccessor(std::shared_ptr<Bytes> bytes, ReadLog* log)
      : bytes_(std::move(bytes)), log_(log) {}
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
  // Before the start is the start.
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
  std::shared_ptr<Bytes> bytes_;
  ReadLog* log_;
  uint64_t position_ = 0;
};

class MemoryFile final : public qvxFile {
 public:
  MemoryFile(std::string name, Bytes bytes, ReadLog* log = nullptr)
      : name_(std::move(name)), bytes_(std::make_shared<Bytes>(std::move(bytes))), log_(log) {}
  // A JPEG file of no place.
  explicit MemoryFile(Bytes bytes, ReadLog* log = nullptr)
      : MemoryFile("memory.jpg", std::move(bytes), log) {}
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t) override {
    return std::make_unique<MemoryAccessor>(bytes_, log_);
  }
  std::string GetName() const override { return name_; }
  Bytes& Contents() { return *bytes_; }

 private:
  std::string name_;
  std::shared_ptr<Bytes> bytes_;
  ReadLog* log_;
};

inline std::unique_ptr<qvxFile> InMemory(const std::string& name, Bytes bytes) {
  return std::make_unique<MemoryFile>("/nonexistent/" + name, std::move(bytes));
}
