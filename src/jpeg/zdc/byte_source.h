// Where the codec's bytes come from and go to. A JPEG image of the library hands the codec a source
// over its own file object, so that every byte of the image passes through that object; memory
// buffers and files named by path are sources and sinks too.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ZdcByteSource {
 public:
  virtual ~ZdcByteSource() = default;
  // Bytes of the whole source; the codec never asks for bytes past it.
  virtual uint64_t Size() const = 0;
  // Reads up to out.size() bytes at `offset`; the count, or -1 on a failure of the medium.
  virtual int64_t Read(uint64_t offset, std::span<uint8_t> out) = 0;
  // All bytes at once, when they lie in memory.
  virtual std::span<const uint8_t> Contiguous() const { return {}; }
};

class ZdcMemorySource final : public ZdcByteSource {
 public:
  explicit ZdcMemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  int64_t Read(uint64_t offset, std::span<uint8_t> out) override;
  std::span<const uint8_t> Contiguous() const override { return bytes_; }

 private:
  std::span<const uint8_t> bytes_;
};

// Reads through a function, as the library's file objects do.
class ZdcCallbackSource final : public ZdcByteSource {
 public:
  using ReadFunction = std::function<int64_t(uint64_t offset, std::span<uint8_t> out)>;
  ZdcCallbackSource(uint64_t size, ReadFunction read) : size_(size), read_(std::move(read)) {}
  uint64_t Size() const override { return size_; }
  int64_t Read(uint64_t offset, std::span<uint8_t> out) override { return read_(offset, out); }

 private:
  uint64_t size_;
  ReadFunction read_;
};

class ZdcByteSink {
 public:
  virtual ~ZdcByteSink() = default;
  // Appends all bytes, or fails.
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
  // Ends the output; false when the medium reports a failure.
  virtual bool Close() { return true; }
};

// A growing buffer: never runs full.
class ZdcVectorSink final : public ZdcByteSink {
 public:
  explicit ZdcVectorSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Write(std::span<const uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }

 private:
  std::vector<uint8_t>& bytes_;
};

// Opening files by name, kept behind one adapter so that the platform layer can replace it.
std::unique_ptr<ZdcByteSource> zdcOpenFileSource(const std::string& path);
std::unique_ptr<ZdcByteSink> zdcCreateFileSink(const std::string& path);
