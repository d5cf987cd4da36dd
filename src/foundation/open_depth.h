// The bound on files that open other files (links, sets, tiles, attachments), so that a file
// naming itself, or a chain of them, ends with an error instead of exhausting the stack.

#pragma once

inline constexpr int kMaxOpenDepth = 8;

// One level of opening on this thread while it lives. The opener tests TooDeep() and fails with
// its own code ("The file is invalid" for the image readers).
class qvxOpenDepthGuard {
 public:
  qvxOpenDepthGuard() { ++Depth(); }
  ~qvxOpenDepthGuard() { --Depth(); }
  qvxOpenDepthGuard(const qvxOpenDepthGuard&) = delete;
  qvxOpenDepthGuard& operator=(const qvxOpenDepthGuard&) = delete;

  bool TooDeep() const { return Depth() > kMaxOpenDepth; }

 private:
  static int& Depth() {
    thread_local int depth = 0;
    return depth;
  }
};
