/*
 * Routes a drawing request on a multi-file slide to one member image. The scale of the request and
 * the slide's requested focal plane go to a chooser supplied by the caller, and the member it
 * returns does the drawing. A region request is first converted from slide pixels to member
 * pixels; a whole-image resize needs no conversion. A chooser that returns null ends in an error
 * naming the slide's class and the operation.
 */
#include "formats/scanner/chosen_image.h"

#include <algorithm>
#include <cstdlib>

#include "image/geometry.h"
#include "image/image_exception.h"
#include "image/property_keys.h"

namespace {

int32_t PlaneOf(qvxImage& image) {
  return image.GetMetadata(qvxImageKey::kPhysicalZ, qvxEmptyOptions()).ToInt();
}

qvxImage& Require(qvxImage* chosen, const qvxImage& slide, std::string_view operation) {
  if (!chosen) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            std::string(slide.GetClassName()) + "::" + std::string(operation));
  }
  return *chosen;
}

}  // namespace

qvxImage* qvxNearestPlane(std::span<const std::unique_ptr<qvxImage>> images, int32_t z) {
  qvxImage* best = nullptr;
  int64_t best_distance = 0;
  for (const std::unique_ptr<qvxImage>& image : images) {
    if (!image) continue;
    // Widened first, so planes at opposite ends of the 32-bit range do not overflow the
    // difference.
    const int64_t distance = std::llabs(int64_t{PlaneOf(*image)} - z);
    // The strict comparison lets the earlier image win a tie: with planes 0 and 10 and z = 5, the
    // one listed first is kept.
    if (!best || distance < best_distance) {
      best = image.get();
      best_distance = distance;
    }
  }
  return best;
}

void qvxScaleFromChosenImage(qvxZStackImage& slide, const qvxImageChooser& choose,
                             qvxWritableImage& destination, qvxRect source,
                             qvxRect destination_rect, const qvxOptions& options) {
  MapRectToRect(source, slide.GetBounds(), destination_rect, destination.GetBounds());
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  const float scale =
      std::max(static_cast<float>(destination_rect.Height()) / static_cast<float>(source.Height()),
               static_cast<float>(destination_rect.Width()) / static_cast<float>(source.Width()));
  qvxImage& chosen =
      Require(choose(scale, slide.GetRequestedPhysicalZ(options)), slide, "ScaleFromROIToROI");
  // Guards the division by the member's width.
  if (chosen.GetPixelWidth() < 1) return;
  // The width ratio serves both axes. A slide 40000 wide over a member 10000 wide gives 4, so
  // source columns 400 to 800 become 100 to 200.
  const double ratio =
      static_cast<float>(slide.GetPixelWidth()) / static_cast<float>(chosen.GetPixelWidth());
  const qvxRect scaled{qvxRound(source.left / ratio), qvxRound(source.top / ratio),
                       qvxRound(source.right / ratio), qvxRound(source.bottom / ratio)};
  chosen.ScaleFromROIToROI(destination, scaled, destination_rect, options);
}

void qvxResizeChosenImage(qvxZStackImage& slide, const qvxImageChooser& choose,
                          qvxWritableImage& destination, const qvxOptions& options) {
  slide.CheckInitialised("Resize", destination.IsInitialised());
  // An empty slide has nothing to draw and would make the scale divide by zero.
  if (slide.GetPixelWidth() < 1 || slide.GetPixelHeight() < 1) return;
  const float scale = std::max(
      static_cast<float>(destination.GetPixelHeight()) / static_cast<float>(slide.GetPixelHeight()),
      static_cast<float>(destination.GetPixelWidth()) / static_cast<float>(slide.GetPixelWidth()));
  Require(choose(scale, slide.GetRequestedPhysicalZ(options)), slide, "Resize")
      .Resize(destination, options);
}
