// Files through the POSIX descriptor calls.

#include "platform/os_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

// Folders are separated by '\' as well as '/' in the paths that hosts and key files give.
std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

// One call may move less than asked (signals, pipes, huge counts); only 0 or an error ends it.
// `call` takes the count already moved, so that a positioned call can go on where it stopped.
template <typename Call, typename Byte>
size_t TransferAll(int descriptor, std::span<Byte> bytes, Call call) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t chunk = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
    const ssize_t moved = call(descriptor, bytes.data() + done, chunk, done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    done += static_cast<size_t>(moved);
  }
  return done;
}

}  // namespace

qvxOsFile::~qvxOsFile() { Close(); }

qvxOsFile::qvxOsFile(qvxOsFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

qvxOsFile& qvxOsFile::operator=(qvxOsFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

qvxOsFile qvxOsFile::Open(const std::string& path, const qvxOsFileOptions& options) {
  int flags = O_CLOEXEC;
  if (options.read && options.write) {
    flags |= O_RDWR | O_CREAT;
  } else if (options.write) {
    flags |= O_WRONLY | O_CREAT;
  } else {
    flags |= O_RDONLY;
  }
  int descriptor;
  do {
    descriptor = ::open(NativePath(path).c_str(), flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return qvxOsFile();
  struct stat status {};
  // A folder opens for reading on POSIX but is no file to read.
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    errno = EISDIR;
    return qvxOsFile();
  }
  ::posix_fadvise(descriptor, 0, 0,
                  options.random_access ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
  return qvxOsFile(descriptor);
}

qvxOsFile qvxOsFile::CreateNew(const std::string& path, std::optional<uint32_t> permissions) {
  // O_EXCL refuses a link of any kind at the path; O_NOFOLLOW says so once more.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  const auto mode = static_cast<mode_t>(permissions.value_or(0666) & 07777);
  int descriptor;
  do {
    descriptor = ::open(NativePath(path).c_str(), flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return qvxOsFile();
  // The mask may have taken bits that the file must have; it never had more than these.
  if (permissions && ::fchmod(descriptor, mode) != 0) {
    const int error = errno;
    ::close(descriptor);
    ::unlink(NativePath(path).c_str());
    errno = error;
    return qvxOsFile();
  }
  return qvxOsFile(descriptor);
}

bool qvxOsFile::LastErrorIsExisting() { return errno == EEXIST; }

bool qvxOsFile::IsOpen() const { return handle_ >= 0; }

size_t qvxOsFile::Read(std::span<uint8_t> bytes) {
  return TransferAll(Descriptor(handle_), bytes,
                     [](int d, uint8_t* p, size_t n, size_t) { return ::read(d, p, n); });
}

size_t qvxOsFile::Write(std::span<const uint8_t> bytes) {
  return TransferAll(Descriptor(handle_), bytes,
                     [](int d, const uint8_t* p, size_t n, size_t) { return ::write(d, p, n); });
}

size_t qvxOsFile::ReadAt(int64_t offset, std::span<uint8_t> bytes) {
  if (offset < 0) {
    errno = EINVAL;
    return 0;
  }
  return TransferAll(
      Descriptor(handle_), bytes, [offset](int d, uint8_t* p, size_t n, size_t done) {
        return ::pread(d, p, n, static_cast<off_t>(offset + static_cast<int64_t>(done)));
      });
}

size_t qvxOsFile::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  if (offset < 0) {
    errno = EINVAL;
    return 0;
  }
  return TransferAll(
      Descriptor(handle_), bytes, [offset](int d, const uint8_t* p, size_t n, size_t done) {
        return ::pwrite(d, p, n, static_cast<off_t>(offset + static_cast<int64_t>(done)));
      });
}

std::optional<int64_t> qvxOsFile::Seek(int64_t offset, qvxOsSeekOrigin origin) {
  const int whence = origin == qvxOsSeekOrigin::kBegin     ? SEEK_SET
                     : origin == qvxOsSeekOrigin::kCurrent ? SEEK_CUR
                                                           : SEEK_END;
  const off_t position = ::lseek(Descriptor(handle_), static_cast<off_t>(offset), whence);
  if (position < 0) return std::nullopt;
  return static_cast<int64_t>(position);
}

std::optional<int64_t> qvxOsFile::Tell() { return Seek(0, qvxOsSeekOrigin::kCurrent); }

std::optional<int64_t> qvxOsFile::Size() {
  struct stat status {};
  if (::fstat(Descriptor(handle_), &status) != 0) return std::nullopt;
  return static_cast<int64_t>(status.st_size);
}

bool qvxOsFile::Truncate() {
  const std::optional<int64_t> position = Tell();
  return position && ::ftruncate(Descriptor(handle_), static_cast<off_t>(*position)) == 0;
}

bool qvxOsFile::Sync() {
  int result;
  do {
    result = ::fsync(Descriptor(handle_));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void qvxOsFile::Close() {
  if (handle_ >= 0) {
    ::close(Descriptor(handle_));
    handle_ = -1;
  }
}

int qvxOsFile::LastError() { return errno; }

bool qvxOsPathExists(const std::string& path) {
  struct stat status {};
  return ::stat(NativePath(path).c_str(), &status) == 0;
}

bool qvxOsDeleteFile(const std::string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

std::optional<uint32_t> qvxOsGetPermissions(const std::string& path) {
  struct stat status {};
  if (::lstat(NativePath(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(status.st_mode & 07777);
}

bool qvxOsAppendToPrivateFile(const std::string& path, std::string_view text) {
  int descriptor;
  do {
    descriptor = ::open(NativePath(path).c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  struct stat status {};
  bool written = false;
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_uid == ::geteuid()) {
    if ((status.st_mode & 077) != 0) ::fchmod(descriptor, 0600);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    written = TransferAll(descriptor, bytes, [](int d, const uint8_t* p, size_t n, size_t) {
                return ::write(d, p, n);
              }) == bytes.size();
  }
  ::close(descriptor);
  return written;
}
