// The lock through flock, which belongs to an open file description rather than to a process,
// so that threads exclude each other too. On NFS, flock becomes a record lock of the whole
// process, so the locks that this process holds are also kept in a table of its own.

#include "platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace {

std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

int OpenWithRetry(const std::string& path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// NFS grants an exclusive lock only to a file open for writing; elsewhere reading is all that
// flock needs, so a lock file that others made read-only still locks. O_NONBLOCK keeps a FIFO
// planted at the name from stopping the open.
int OpenLockFile(const std::string& path) {
  const std::string native = NativePath(path);
  constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int descriptor = OpenWithRetry(native, O_RDWR | kFlags);
  if (descriptor < 0 && errno == EACCES) descriptor = OpenWithRetry(native, O_RDONLY | kFlags);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

using FileKey = std::pair<dev_t, ino_t>;

FileKey KeyOf(int descriptor) {
  struct stat status {};
  ::fstat(descriptor, &status);
  return {status.st_dev, status.st_ino};
}

// The lock files that threads of this process hold.
class HeldFiles {
 public:
  static HeldFiles& Get() {
    static HeldFiles held;
    return held;
  }
  bool Enter(const FileKey& key, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!released_.wait_until(lock, deadline, [&] { return !files_.contains(key); })) {
      return false;
    }
    files_.insert(key);
    return true;
  }
  void Leave(const FileKey& key) {
    {
      const std::lock_guard lock(mutex_);
      files_.erase(key);
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::set<FileKey> files_;
};

// flock cannot wait for a limited time, so it is asked again after growing pauses.
bool LockBefore(int descriptor, std::chrono::steady_clock::time_point deadline) {
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
}

}  // namespace

qvxOsFileLock::~qvxOsFileLock() { Release(); }

qvxOsFileLock qvxOsFileLock::Acquire(const std::string& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const int descriptor = OpenLockFile(path);
  if (descriptor < 0) return {};
  const FileKey key = KeyOf(descriptor);
  if (HeldFiles::Get().Enter(key, deadline)) {
    if (LockBefore(descriptor, deadline)) return qvxOsFileLock(descriptor);
    HeldFiles::Get().Leave(key);
  }
  ::close(descriptor);
  return {};
}

void qvxOsFileLock::Release() {
  if (handle_ != -1) {
    const int descriptor = static_cast<int>(handle_);
    const FileKey key = KeyOf(descriptor);
    // Closing the only descriptor of the description releases its lock.
    ::close(descriptor);
    HeldFiles::Get().Leave(key);
    handle_ = -1;
  }
}
