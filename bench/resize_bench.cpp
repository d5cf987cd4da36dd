// The kit's resamplers against OpenCV's on one thread, 8-bit RGB.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>
#include <vector>

#include "comparison.h"
#include "kit/pixels.h"
#include "support/picture.h"

namespace {

struct Fixture {
  Picture source;
  Picture ours;
  Picture theirs;
  std::vector<uint8_t> work;
};

// Resizes a square picture of side `from` to side `to` on both sides. A negative
// `cv_interpolation` selects a plain copy as the reference instead of OpenCV.
Contenders Race(int from, int to, kit::Interpolation interpolation, int cv_interpolation) {
  cv::setNumThreads(1);
  auto f = std::make_shared<Fixture>();
  f->source = TissuePicture(from, from);
  f->ours = Picture(to, to);
  f->theirs = Picture(to, to);
  size_t size = 0;
  const kit::Window window{0, 0, from, from};
  if (kit::ResizeBufferSize(kit::PixelType::kColor8, window, to, to, interpolation, size) !=
      kit::Status::kOk) {
    // Leaves both functions empty; calling one throws `std::bad_function_call`, so no figure is
    // reported for an unsupported resize.
    return {};
  }
  // The scratch memory is allocated once here, so the timed calls do not pay for it.
  f->work.resize(size);
  Contenders contenders;
  contenders.ours = [f, window, interpolation] {
    const kit::ConstView src{f->source.samples.data(), static_cast<ptrdiff_t>(f->source.Stride()),
                             f->source.width, f->source.height};
    const kit::View dst{f->ours.samples.data(), static_cast<ptrdiff_t>(f->ours.Stride()),
                        f->ours.width, f->ours.height};
    std::ignore = kit::Resize(kit::PixelType::kColor8, src, window, dst, interpolation, f->work);
  };
  if (cv_interpolation < 0) {
    contenders.reference = [f] {
      // Copies the source's full byte count, so it needs `from` equal to `to`.
      std::memcpy(f->theirs.samples.data(), f->source.samples.data(), f->source.samples.size());
    };
  } else {
    contenders.reference = [f, cv_interpolation] {
      // Wraps the samples without copying. No row step is given, so OpenCV takes the rows as
      // packed, width x 3 bytes each.
      const cv::Mat src(f->source.height, f->source.width, CV_8UC3, f->source.samples.data());
      cv::Mat dst(f->theirs.height, f->theirs.width, CV_8UC3, f->theirs.samples.data());
      // With both factors zero, OpenCV derives the scale from the sizes, 1.5 for 1536 to 1024. The
      // destination already has the right size and type, so the result lands in `theirs` without a
      // new allocation.
      cv::resize(src, dst, dst.size(), 0, 0, cv_interpolation);
    };
  }
  return contenders;
}

const Comparison kSupersample("Resize/Supersample/1536-to-1024", "cv::resize INTER_AREA", 1.0, [] {
  return Race(1536, 1024, kit::Interpolation::kSupersample, cv::INTER_AREA);
});
const Comparison kCubic("Resize/Cubic/700-to-1024", "cv::resize INTER_CUBIC", 1.0, [] {
  return Race(700, 1024, kit::Interpolation::kCubic, cv::INTER_CUBIC);
});
const Comparison kEqual("Resize/EqualSizes/1024", "memcpy", 2.0,
                        [] { return Race(1024, 1024, kit::Interpolation::kCubic, -1); });

}  // namespace
