// A read-only file over bytes in memory, named like a file that exists nowhere: what a host's
// callback gives, so a decoder that reads by name instead of through the file object fails.

#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "foundation/io/file.h"
#include "support/picture.h"

// Serves reads from shared bytes at a position of its own. It shares ownership of the bytes, so it
// stays usable after the MemoryFile that made it is gone. Writing stores nothing and reports 0
// bytes.
class MemoryAccessor : public qvxFileAccessorBase {
 public:
  explicit MemoryAccessor(std::shared_ptr<const Bytes> bytes) : bytes_(std::move(bytes)) {}
  bool IsOpen() const override { return true; }
  uint32_t Read(void* buffer, uint32_t count, const std::string&) override {
    const int64_t size = static_cast<int64_t>(bytes_->size());
    // A read past the end is short, not an error: with 10 bytes and position 8, a request for 4
    // gives 2. From position 12 the difference is -2, clamped to 0, and the position stays.
    const int64_t n = std::clamp<int64_t>(size - position_, 0, count);
    if (n > 0) std::memcpy(buffer, bytes_->data() + position_, static_cast<size_t>(n));
    position_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void*, uint32_t, const std::string&) override { return 0; }
  void Seek(int64_t offset, int origin) override {
    // Origin 1 counts from the current position, 2 from the end and other values from the start:
    // offset -4 with origin 2 in 10 bytes gives 6.
    position_ = offset + (origin == 1 ? position_ : origin == 2 ? GetSize() : 0);
  }
  int64_t Tell() override { return position_; }
  int64_t GetSize() override { return static_cast<int64_t>(bytes_->size()); }
  void SetEof() override {}
  void Close() override {}

 private:
  std::shared_ptr<const Bytes> bytes_;
  int64_t position_ = 0;
};

class MemoryFile : public qvxFile {
 public:
  MemoryFile(std::string name, Bytes bytes)
      : name_(std::move(name)), bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}
  // Each accessor starts at position 0 and moves independently of the others, while the bytes are
  // not copied.
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t) override {
    return std::make_unique<MemoryAccessor>(bytes_);
  }
  std::string GetName() const override { return name_; }

 private:
  std::string name_;
  std::shared_ptr<const Bytes> bytes_;
};

inline std::unique_ptr<qvxFile> InMemory(const std::string& name, Bytes bytes) {
  return std::make_unique<MemoryFile>("/nonexistent/" + name, std::move(bytes));
}
