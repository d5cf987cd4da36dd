// The lock of every locked structure in the library and its scoped holder. The section may be
// entered again by the thread that holds it, as the error store requires.

#pragma once

#include <mutex>

class qvxCriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Belongs to one thread and one call; never enters its section twice.
class qvxLock {
 public:
  explicit qvxLock(qvxCriticalSection& section, bool lock_now = true) : section_(&section) {
    if (lock_now) Lock();
  }
  ~qvxLock() { Unlock(); }
  qvxLock(const qvxLock&) = delete;
  qvxLock& operator=(const qvxLock&) = delete;

  void Lock() {
    if (!held_) {
      section_->Enter();
      held_ = true;
    }
  }
  void Unlock() {
    if (held_) {
      section_->Leave();
      held_ = false;
    }
  }

 private:
  qvxCriticalSection* section_;
  bool held_ = false;
};
