// Local files over the platform's file, with the open modes and the failures of short reads.

#include "foundation/io/local_file.h"

#include <atomic>
#include <optional>

#include "foundation/exception.h"
#include "foundation/format.h"

namespace {

// Read on every read, so kept behind a flag that costs one load when no check is set.
std::atomic<bool> read_checked{false};
qvxLocalReadCheck read_check;

bool ReadAllowed(const std::string& path) {
  return !read_checked.load(std::memory_order_acquire) || read_check(path);
}

qvxOsFileOptions OptionsFor(uint32_t mode) {
  qvxOsFileOptions options;
  options.read = (mode & qvxFileMode::kRead) != 0;
  options.write = (mode & qvxFileMode::kWrite) != 0;
  options.random_access = (mode & qvxFileMode::kRandomAccess) != 0;
  options.share_read = !options.write || (mode & qvxFileMode::kShareReadWhileWriting) != 0;
  options.share_write = (mode & qvxFileMode::kShareWrite) != 0;
  return options;
}

std::string NameWithContext(const std::string& name, const std::string& context) {
  return context.empty() ? name : name + "#" + context;
}

}  // namespace

std::unique_ptr<qvxFileAccessorBase> qvxLocalFile::CreateAccessor(uint32_t mode) {
  return std::make_unique<qvxLocalFileAccessor>(path_, mode);
}

qvxLocalFileAccessor::qvxLocalFileAccessor(const std::string& path, uint32_t mode) : mode_(mode) {
  file_ = qvxOsFile::Open(path, OptionsFor(mode));
  if (file_.IsOpen()) {
    name_ = path;
  } else if (!HasMode(qvxFileMode::kTolerant)) {
    throw qvxException(qvxErrorCode::kFileOpen, path, true);
  }
}

uint32_t qvxLocalFileAccessor::Read(void* buffer, uint32_t count, const std::string& context) {
  CheckOpen();
  if (count == 0) return 0;
  const size_t got =
      ReadAllowed(name_) ? file_.ReadAt(position_, {static_cast<uint8_t*>(buffer), count}) : 0;
  position_ += static_cast<int64_t>(got);
  if (got < count && !HasMode(qvxFileMode::kTolerant)) {
    throw qvxException(qvxErrorCode::kFileRead,
                       qvxFormat("Reading %s failed with error %i",
                                 NameWithContext(name_, context).c_str(), qvxOsFile::LastError()),
                       true);
  }
  return static_cast<uint32_t>(got);
}

uint32_t qvxLocalFileAccessor::Write(const void* buffer, uint32_t count,
                                     const std::string& context) {
  CheckOpen();
  if (count == 0) return 0;
  const size_t done = file_.WriteAt(position_, {static_cast<const uint8_t*>(buffer), count});
  position_ += static_cast<int64_t>(done);
  if (done < count && !HasMode(qvxFileMode::kTolerant)) {
    throw qvxException(qvxErrorCode::kFileWrite, NameWithContext(name_, context), true);
  }
  return static_cast<uint32_t>(done);
}

void qvxLocalFileAccessor::Seek(int64_t offset, int origin) {
  CheckOpen();
  std::optional<int64_t> base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = position_;
      break;
    case 2:
      base = file_.Size();
      break;
    default:
      throw qvxException(qvxErrorCode::kInvalidParameter, "invalid seek type", true);
  }
  // A position before the start (or past the 64-bit range) leaves the position where it was, as
  // the system refuses such a seek.
  int64_t target;
  if (!base || __builtin_add_overflow(*base, offset, &target) || target < 0) return;
  position_ = target;
}

int64_t qvxLocalFileAccessor::Tell() {
  CheckOpen();
  return position_;
}

int64_t qvxLocalFileAccessor::GetSize() {
  CheckOpen();
  const std::optional<int64_t> size = file_.Size();
  if (!size) throw qvxException(qvxErrorCode::kFile, name_, true);
  return *size;
}

void qvxLocalFileAccessor::SetEof() {
  CheckOpen();
  if (!file_.Seek(position_, qvxOsSeekOrigin::kBegin) || !file_.Truncate())
    throw qvxException(qvxErrorCode::kFileWrite, name_, true);
}

void qvxLocalFileAccessor::Close() {
  file_.Close();
  name_.clear();
  position_ = 0;
}

void qvxSetLocalReadCheck(qvxLocalReadCheck check) {
  read_checked.store(false, std::memory_order_release);
  read_check = std::move(check);
  read_checked.store(static_cast<bool>(read_check), std::memory_order_release);
}

qvxSimpleFile::qvxSimpleFile(const std::string& path, uint32_t mode) : qvxLocalFile(path) {
  Attach(this, qvxLocalFile::CreateAccessor(mode));
}
