// An exclusive lock that processes and threads take on a lock file, so that a change made by
// reading a file, changing it and replacing it never runs in two places at once.

#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

// Held from a successful Acquire until destroyed; moves only. Every Acquire opens the lock file
// anew, so two threads of one process exclude each other as two processes do.
class qvxOsFileLock {
 public:
  qvxOsFileLock() = default;
  ~qvxOsFileLock();
  qvxOsFileLock(qvxOsFileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  qvxOsFileLock& operator=(qvxOsFileLock&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  qvxOsFileLock(const qvxOsFileLock&) = delete;
  qvxOsFileLock& operator=(const qvxOsFileLock&) = delete;

  // Opens the lock file, creating it empty when missing (never through a link, and never
  // anything but a regular file), and waits up to the timeout for the lock; check IsHeld. The
  // lock file stays after the lock is released: deleting it would let two holders lock two
  // different files of one name.
  static qvxOsFileLock Acquire(const std::string& path, std::chrono::milliseconds timeout);

  bool IsHeld() const { return handle_ != -1; }
  void Release();

 private:
  explicit qvxOsFileLock(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = -1;
};
