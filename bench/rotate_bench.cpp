// The kit's rotation against OpenCV's affine warp on one thread, 8-bit RGB.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <numbers>

#include "comparison.h"
#include "kit/pixels.h"
#include "support/picture.h"

namespace {

struct Fixture {
  Picture source;
  Picture ours;
  Picture theirs;
};

// Turns the picture about its centre, keeping the size, so that the corners fall outside.
Contenders Race(int side, double degrees, kit::Interpolation interpolation, int cv_interpolation) {
  cv::setNumThreads(1);
  auto f = std::make_shared<Fixture>();
  f->source = TissuePicture(side, side);
  f->ours = Picture(side, side);
  f->theirs = Picture(side, side);
  const double t = degrees * std::numbers::pi / 180;
  const double c = (side - 1) * 0.5;
  kit::Rotation rotation;
  rotation.degrees = degrees;
  rotation.x_shift = c - (c * std::cos(t) + c * std::sin(t));
  rotation.y_shift = c - (c * std::cos(t) - c * std::sin(t));
  rotation.interpolation = interpolation;
  Contenders contenders;
  contenders.ours = [f, rotation] {
    const kit::ConstView src{f->source.samples.data(), static_cast<ptrdiff_t>(f->source.Stride()),
                             f->source.width, f->source.height};
    const kit::View dst{f->ours.samples.data(), static_cast<ptrdiff_t>(f->ours.Stride()),
                        f->ours.width, f->ours.height};
    std::ignore = kit::Rotate(kit::PixelType::kColor8, src, dst, rotation);
  };
  // The same forward map: source (x, y) to (x cos + y sin + x_shift, y cos - x sin + y_shift).
  const cv::Matx23d forward(std::cos(t), std::sin(t), rotation.x_shift, -std::sin(t), std::cos(t),
                            rotation.y_shift);
  contenders.reference = [f, forward, cv_interpolation] {
    const cv::Mat src(f->source.height, f->source.width, CV_8UC3, f->source.samples.data());
    cv::Mat dst(f->theirs.height, f->theirs.width, CV_8UC3, f->theirs.samples.data());
    cv::warpAffine(src, dst, cv::Mat(forward), dst.size(), cv_interpolation,
                   cv::BORDER_TRANSPARENT);
  };
  return contenders;
}

const Comparison kLinear("Rotate/Linear/1024-by-17-degrees", "cv::warpAffine INTER_LINEAR", 1.0,
                         [] {
                           return Race(1024, 17, kit::Interpolation::kLinear, cv::INTER_LINEAR);
                         });

}  // namespace
