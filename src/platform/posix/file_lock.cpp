// The lock through flock, which belongs to an open file description rather than to a process,
// so that threads exclude each other too.

#include "platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Reading is all that flock needs, so anyone who may read the folder's lock file may lock it.
// O_NONBLOCK keeps a FIFO planted at the name from stopping the open.
int OpenLockFile(const std::string& path) {
  int descriptor;
  do {
    descriptor = ::open(NativePath(path).c_str(),
                        O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

qvxOsFileLock::~qvxOsFileLock() { Release(); }

qvxOsFileLock::qvxOsFileLock(qvxOsFileLock&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

qvxOsFileLock& qvxOsFileLock::operator=(qvxOsFileLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

qvxOsFileLock qvxOsFileLock::Acquire(const std::string& path, std::chrono::milliseconds timeout) {
  const int descriptor = OpenLockFile(path);
  if (descriptor < 0) return {};
  // flock cannot wait for a limited time, so it is asked again after growing pauses.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return qvxOsFileLock(descriptor);
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
  ::close(descriptor);
  return {};
}

void qvxOsFileLock::Release() {
  if (handle_ != -1) {
    // Closing the only descriptor of the description releases its lock.
    ::close(static_cast<int>(handle_));
    handle_ = -1;
  }
}
