/*
 * Reads and writes the codec's bytes over memory and C stdio files. A source is given an offset
 * with each read and may return fewer bytes than asked for, while a sink only appends. The file
 * objects own their handle, which closes with them unless Close has already done so.
 */
#include "jpeg/zdc/byte_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int64_t ZdcMemorySource::Read(uint64_t offset, std::span<uint8_t> out) {
  // Tested first so that the subtraction below cannot wrap; 0 stands for the end.
  if (offset >= bytes_.size()) return 0;
  const size_t count = std::min<uint64_t>(out.size(), bytes_.size() - offset);
  std::memcpy(out.data(), bytes_.data() + offset, count);
  return static_cast<int64_t>(count);
}

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

class FileSource final : public ZdcByteSource {
 public:
  FileSource(File file, uint64_t size) : file_(std::move(file)), size_(size) {}
  uint64_t Size() const override { return size_; }
  int64_t Read(uint64_t offset, std::span<uint8_t> out) override {
    if (offset >= size_) return 0;
    // Reads that follow each other skip the seek, so position_ has to match the file's real
    // position after each call.
    if (offset != position_) {
      if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return -1;
      position_ = offset;
    }
    const size_t count =
        std::fread(out.data(), 1, std::min<uint64_t>(out.size(), size_ - offset), file_.get());
    position_ += count;
    // Bytes read before an error are still returned; the failure is reported when a read yields
    // nothing.
    if (count == 0 && std::ferror(file_.get())) return -1;
    return static_cast<int64_t>(count);
  }

 private:
  File file_;
  uint64_t size_;
  uint64_t position_ = 0;
};

class FileSink final : public ZdcByteSink {
 public:
  explicit FileSink(File file) : file_(std::move(file)) {}
  // fclose writes out what stdio still buffers, so a full disk may show only here. Releasing the
  // handle keeps the destructor from closing it twice, and Write fails afterwards.
  bool Close() override { return std::fclose(file_.release()) == 0; }
  bool Write(std::span<const uint8_t> bytes) override {
    return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
  }

 private:
  File file_;
};

}  // namespace

std::unique_ptr<ZdcByteSource> zdcOpenFileSource(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return nullptr;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
  const long size = std::ftell(file.get());
  // Back to the start, where a new FileSource takes its position to be.
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
  return std::make_unique<FileSource>(std::move(file), static_cast<uint64_t>(size));
}

std::unique_ptr<ZdcByteSink> zdcCreateFileSink(const std::string& path) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return nullptr;
  return std::make_unique<FileSink>(std::move(file));
}
