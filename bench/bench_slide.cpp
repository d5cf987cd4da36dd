/*
 * Both factories send an open request and keep its result in `id_`; region reads pass that id on,
 * and the destructor uses it to close the image. An id below 1 means the open failed: the message
 * goes to stderr and the caller still gets an object.
 */
#include "bench_slide.h"

#include <cstdio>
#include <cstring>

#include "api/host.h"

std::shared_ptr<BenchSlide> BenchSlide::OpenFile(std::string path) {
  std::shared_ptr<BenchSlide> slide(new BenchSlide);
  Request open(QVXR_REQUEST_OPEN_FILE);
  open.Set("filename", path);
  slide->id_ = open.Execute();
  if (slide->id_ < 1) std::fprintf(stderr, "%s: %s\n", path.c_str(), open.LastText().c_str());
  // Kept even after a failed open, so the file is removed either way. The move comes after the
  // last use of `path`.
  slide->written_ = std::move(path);
  return slide;
}

std::shared_ptr<BenchSlide> BenchSlide::OpenCallback(const std::string& name, int64_t size,
                                                     void* file_id, qvxrCallbackReadFunction read) {
  std::shared_ptr<BenchSlide> slide(new BenchSlide);
  // A function pointer travels as the untyped pointer parameter "callback".
  void* callback;
  // C++ has no portable cast from a function pointer to `void*`, so the bytes are copied; this
  // relies on both having the same size.
  std::memcpy(&callback, &read, sizeof callback);
  Request open(QVXR_REQUEST_OPEN_CALLBACK);
  open.Set("filename", name)
      .Set64("filesize", size)
      .SetPointer("fileid", file_id)
      .SetPointer("callback", callback);
  slide->id_ = open.Execute();
  if (slide->id_ < 1) std::fprintf(stderr, "%s: %s\n", name.c_str(), open.LastText().c_str());
  return slide;
}

BenchSlide::~BenchSlide() {
  if (id_ > 0) {
    Request close(QVXR_REQUEST_CLOSE_IMAGE);
    close.Set("ImageID", id_).Execute();
  }
  // Runs after the close request, so the image is released before its file goes. `OpenCallback`
  // leaves the name empty and nothing is removed.
  if (!written_.empty()) std::remove(written_.c_str());
}

void BenchSlide::ReadRegion(int32_t left, int32_t top, int32_t source_side, int32_t side,
                            const char* format) const {
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", id_)
      .Set("left", left)
      .Set("top", top)
      .Set("sourcewidth", source_side)
      .Set("sourceheight", source_side)
      .Set("width", side)
      .Set("height", side)
      .Set("format", format);
  if (region.Execute() != 0) std::fprintf(stderr, "%s\n", region.LastText().c_str());
}
