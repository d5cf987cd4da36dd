// A slide whose bytes the host supplies: every read of the image classes becomes one call of the
// host's read function, with the 24-byte read block of the public header.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/io/file.h"
#include "qvxread.h"

// What identifies a host file: the callback, its file id and the size the host announced.
struct qvxrCallbackSource {
  qvxrCallbackReadFunction callback = nullptr;
  void* file_id = nullptr;
  uint64_t size = 0;
};

class qvxrCallbackFile : public qvxFile {
 public:
  // The name is kept as the host gave it; its extension picks the format.
  qvxrCallbackFile(std::string name, qvxrCallbackSource source);

  // Code 8 for the write bit: the host's files are read-only.
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t mode) override;
  std::string GetName() const override { return name_; }

 private:
  std::string name_;
  qvxrCallbackSource source_;
};

// One open view of a host file with its own position. The position is not checked against the
// size: reads past the end are the host's to refuse.
class qvxrCallbackFileAccessor : public qvxFileAccessorBase {
 public:
  explicit qvxrCallbackFileAccessor(qvxrCallbackSource source) : source_(source) {}

  bool IsOpen() const override { return open_; }
  // One call of the callback for the whole count; -13 unless it reports success and sets filled.
  uint32_t Read(void* buffer, uint32_t count, const std::string& context) override;
  uint32_t Write(const void* buffer, uint32_t count, const std::string& context) override;
  void Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  int64_t GetSize() override;
  void SetEof() override;
  void Close() override { open_ = false; }

 private:
  qvxrCallbackSource source_;
  uint64_t position_ = 0;
  bool open_ = true;
};
