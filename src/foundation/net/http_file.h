// A remote file read like a local one: every Read of its accessor is one HTTP GET with a "Range"
// header for exactly the bytes asked for. Remote files are read-only.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/io/file.h"
#include "foundation/net/internet_connection.h"
#include "foundation/net/url.h"

class qvxHttpFile : public qvxFile {
 public:
  // A size of 0 asks the server with a HEAD request for the size and for range support.
  qvxHttpFile(qvxUrl url, std::string name, uint64_t size);

  // The write bit fails with code 8 before anything is sent.
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t mode) override;
  // The name when given, else the URL (without its password).
  std::string GetName() const override;

  const qvxUrl& GetUrl() const { return url_; }
  uint64_t GetSize() const { return size_; }

 private:
  void Probe();

  std::string name_;
  qvxUrl url_;
  uint64_t size_ = 0;
};

class qvxHttpFileAccessor : public qvxFileAccessorBase {
 public:
  qvxHttpFileAccessor(const qvxUrl& url, uint64_t size);

  bool IsOpen() const override { return true; }
  // One ranged GET. An answer that is not the range asked for fails with 0x3802
  // "Accept-Ranges"; a shorter range gives a short read. A failed read keeps the position.
  uint32_t Read(void* buffer, uint32_t count, const std::string& context) override;
  uint32_t Write(const void* buffer, uint32_t count, const std::string& context) override;
  // Origin 0, 1 or 2; any other origin changes nothing. Nothing is clamped.
  void Seek(int64_t offset, int origin) override;
  int64_t Tell() override { return position_; }
  int64_t GetSize() override { return static_cast<int64_t>(size_); }
  void SetEof() override;
  void Close() override {}

 private:
  qvxInternetConnection connection_;
  uint64_t size_;
  int64_t position_ = 0;
};
