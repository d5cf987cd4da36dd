// Files on disk: the local file object, its accessor over the system's file, and the simple
// file, a local file with an accessor opened on it at construction.

#pragma once

#include <functional>
#include <string>

#include "foundation/io/file.h"
#include "platform/os_file.h"

class qvxLocalFile : public qvxFile {
 public:
  explicit qvxLocalFile(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t mode) override;
  std::string GetName() const override { return path_; }

 private:
  std::string path_;
};

// Opens at construction: without kTolerant a failure is code 3 with the path; with it the
// accessor stays closed and the name empty. The accessor keeps its own position and reads and
// writes at it, so that a seek costs no call of the system and a read only one.
class qvxLocalFileAccessor : public qvxFileAccessorBase {
 public:
  qvxLocalFileAccessor(const std::string& path, uint32_t mode);
  ~qvxLocalFileAccessor() override { Close(); }

  bool HasMode(uint32_t bits) const { return (mode_ & bits) == bits; }
  const std::string& GetName() const { return name_; }

  bool IsOpen() const override { return file_.IsOpen(); }
  uint32_t Read(void* buffer, uint32_t count, const std::string& context) override;
  uint32_t Write(const void* buffer, uint32_t count, const std::string& context) override;
  // Origins 0, 1, 2; any other is code 8. A seek before the start leaves the position.
  void Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  int64_t GetSize() override;
  // Code 5 when the system refuses.
  void SetEof() override;
  void Close() override;

 private:
  std::string name_;
  uint32_t mode_;
  qvxOsFile file_;
  int64_t position_ = 0;
};

// A check asked before every read of a local file, with the file's path: false fails the read as
// a failing disk would (a short read, so code 4 unless the accessor is tolerant). It lets the
// tests fail any read of a slide made of several files; without one, reads are not checked. It
// may be called from several threads at once; set and clear it while no file is read.
using qvxLocalReadCheck = std::function<bool(const std::string& path)>;
void qvxSetLocalReadCheck(qvxLocalReadCheck check);

// A local file and the handle of an accessor opened on it at once.
class qvxSimpleFile : public qvxFileAccessor, public qvxLocalFile {
 public:
  qvxSimpleFile(const std::string& path, uint32_t mode);
  using qvxLocalFile::GetName;
};
