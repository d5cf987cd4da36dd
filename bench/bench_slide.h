// A slide that a benchmark opens through the C functions, as a host does, and closes when the
// last contender that holds it is gone.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qvxread.h"

class BenchSlide {
 public:
  // Opens the file at `path` by path; the file is removed when the slide is closed.
  static std::shared_ptr<BenchSlide> OpenFile(std::string path);
  // Opens `name` through the host's read callback, which receives `file_id`.
  static std::shared_ptr<BenchSlide> OpenCallback(const std::string& name, int64_t size,
                                                  void* file_id, qvxrCallbackReadFunction read);
  ~BenchSlide();
  BenchSlide(const BenchSlide&) = delete;
  BenchSlide& operator=(const BenchSlide&) = delete;

  // A square region of `source_side` pixels at (left, top), returned at `side` pixels in the
  // given output format. A failure is printed, so that a broken benchmark cannot pass unseen.
  void ReadRegion(int32_t left, int32_t top, int32_t source_side, int32_t side,
                  const char* format = "RGB") const;

 private:
  BenchSlide() = default;

  int32_t id_ = 0;
  std::string written_;  // the file to remove, if the benchmark wrote it
};
