// The file abstraction through which every byte of the library passes: a file object that knows
// its name and opens accessors, the open accessor, and the owning handle that callers hold, with
// range-checked seeks, 32-bit size tests and whole-range reads into buffers and texts.

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "foundation/buffer.h"

// Bits of an open mode.
struct qvxFileMode {
  static constexpr uint32_t kRead = 1;
  static constexpr uint32_t kWrite = 2;  // a local file is created when missing, never emptied
  static constexpr uint32_t kRandomAccess = 4;
  static constexpr uint32_t kShareReadWhileWriting = 8;
  static constexpr uint32_t kShareWrite = 16;
  // A failed open leaves the accessor closed, and short reads and writes return their count,
  // instead of failing.
  static constexpr uint32_t kTolerant = 32;
};

enum class qvxSeekOrigin : int { kBegin = 0, kCurrent = 1, kEnd = 2 };

// An open file.
class qvxFileAccessorBase {
 public:
  virtual ~qvxFileAccessorBase() = default;
  virtual bool IsOpen() const = 0;
  // The context names the purpose of the read in error messages; it may be empty.
  virtual uint32_t Read(void* buffer, uint32_t count, const std::string& context) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count, const std::string& context) = 0;
  virtual void Seek(int64_t offset, int origin) = 0;
  virtual int64_t Tell() = 0;
  virtual int64_t GetSize() = 0;
  // Cuts or extends the file at the current position.
  virtual void SetEof() = 0;
  virtual void Close() = 0;

  // Code 6 "attempt to access unopened file object" unless open.
  void CheckOpen() const;
};

class qvxFileAccessor;

// A file object: a name and a way to open it.
class qvxFile {
 public:
  virtual ~qvxFile() = default;
  virtual std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t mode) = 0;
  virtual std::string GetName() const = 0;

  qvxFileAccessor Open(uint32_t mode);
  // qvxFileMode::kRead plus the extra bits.
  qvxFileAccessor OpenRead(uint32_t extra_mode = 0);
  qvxFileAccessor OpenWrite(uint32_t extra_mode = 0);
};

// The owning handle of one open accessor; closes it when destroyed. Moves only.
class qvxFileAccessor {
 public:
  qvxFileAccessor() = default;
  qvxFileAccessor(qvxFile* file, std::unique_ptr<qvxFileAccessorBase> implementation)
      : file_(file), implementation_(std::move(implementation)) {}
  virtual ~qvxFileAccessor() = default;
  qvxFileAccessor(qvxFileAccessor&&) noexcept = default;
  qvxFileAccessor& operator=(qvxFileAccessor&&) noexcept = default;

  void Attach(qvxFile* file, std::unique_ptr<qvxFileAccessorBase> implementation);
  qvxFile* GetFile() const { return file_; }
  std::string GetName() const;
  qvxFileAccessorBase* GetImplementation() const { return implementation_.get(); }

  bool IsOpen() const { return implementation_ && implementation_->IsOpen(); }
  uint32_t Read(void* buffer, uint32_t count, const std::string& context = {});
  uint32_t Write(const void* buffer, uint32_t count, const std::string& context = {});
  uint32_t Write(const qvxBuffer& buffer, const std::string& context = {});
  uint32_t Write(const std::string& text, const std::string& context = {});
  // Reads exactly the bytes of the span or fails with code 4, whatever the open mode: for the
  // parsers, which must never take a short read for data.
  void ReadExact(std::span<uint8_t> bytes, const std::string& context = {});

  void Seek(int64_t position);
  // Code 6 "Seek operation out of range" above the signed range.
  void Seek(uint64_t position);
  void Seek(int32_t offset, int origin);
  int64_t Tell();
  int64_t GetSize();
  void SetEof();
  void Close();

  // Code 7 naming the file above 0x7FFFFFFF.
  int32_t CheckIntSize(int64_t value) const;
  int32_t TellInt() { return CheckIntSize(Tell()); }
  int32_t GetSizeInt() { return CheckIntSize(GetSize()); }

  // min(limit, rest) bytes from the current position, all the rest when the limit is below 1.
  // The buffer is named, and the read described, by the name. A tolerant accessor that comes up
  // short returns the bytes it got.
  qvxBuffer ReadBuffer(const std::string& name, int32_t limit = 0);
  // Raw bytes, as they are.
  std::string ReadString(int32_t limit = 0);
  // UTF-16 little-endian bytes as UTF-8.
  std::string ReadWideString(int32_t limit = 0);

 private:
  qvxFileAccessorBase& Implementation() const;
  int64_t RestCount(int32_t limit);

  qvxFile* file_ = nullptr;
  std::unique_ptr<qvxFileAccessorBase> implementation_;
};

// A text file from the current position, by its byte-order mark: UTF-8 up to the limit,
// UTF-16 (either order) whole, or raw bytes up to the limit.
std::string qvxFileToString(qvxFileAccessor& accessor, int32_t limit = 0);
