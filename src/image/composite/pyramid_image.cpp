/*
 * Draws a request from whichever level suits its scale. SetLevels takes the levels and copies size
 * and physical bounds from the first, which also answers for formats and for metadata this image
 * lacks. ScaleFromROIToROI turns the two rectangles into a scale, has SelectLevel pick the level
 * by the shared rule, and divides the source into that level's coordinates; Resize uses it for the
 * whole image.
 */
#include "image/composite/pyramid_image.h"

#include <algorithm>
#include <string>

#include "image/composite/level_choice.h"
#include "image/composite/scaling_clip.h"
#include "image/composite/whole_image.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/writable_image.h"

qvxPyramidImage::qvxPyramidImage(std::vector<std::unique_ptr<qvxImage>> levels) {
  SetLevels(std::move(levels));
}

qvxPyramidImage::~qvxPyramidImage() { qvxPyramidImage::Close(); }

void qvxPyramidImage::SetLevels(std::vector<std::unique_ptr<qvxImage>> levels) {
  // Checked before Close, so a refused list leaves the present levels in use. Later code relies on
  // no level being null.
  if (levels.empty() || std::any_of(levels.begin(), levels.end(), [](auto& l) { return !l; })) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxPyramidImage::SetLevels");
  }
  Close();
  levels_ = std::move(levels);
  const qvxImage& level0 = *levels_.front();
  physical_bounds_ = level0.GetPhysicalBounds();
  SetPixelSize(level0.GetPixelSize());
  if (levels_.size() >= 2) {
    const qvxSize s0 = level0.GetPixelSize();
    const qvxSize s1 = levels_[1]->GetPixelSize();
    // A level of no width or height has no ratio to the full size; count it as 1.
    const auto ratio = [](int32_t full, int32_t level) {
      return level > 0 ? qvxRound(static_cast<double>(full) / level) : 1;
    };
    const int32_t a = ratio(s0.width, s1.width);
    const int32_t b = ratio(s0.height, s1.height);
    // The mean of both axes, cut to a whole number: 1000 x 800 over 250 x 160 gives 4 and 5,
    // stored as 4.
    SetMetadata(qvxImageKey::kPyramidRatio,
                static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2));
  }
  SetInitialised();
}

qvxImage& qvxPyramidImage::SelectLevel(float scale) const {
  if (levels_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised, "qvxPyramidImage::SelectLevel");
  }
  std::vector<qvxSize> sizes;
  sizes.reserve(levels_.size());
  for (const auto& level : levels_) sizes.push_back(level->GetPixelSize());
  // Level 0 always qualifies, being of the full size.
  return *levels_[qvxChooseLevel(sizes, GetPixelSize(), scale).value_or(0)];
}

qvxImage& qvxPyramidImage::Level0(std::string_view operation) const {
  if (levels_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxPyramidImage::" + std::string(operation));
  }
  return *levels_.front();
}

uint64_t qvxPyramidImage::GetDataSize() const {
  uint64_t size = 0;
  for (const auto& level : levels_) size += level->GetDataSize();
  return size;
}

qvxPixelFormatRanges qvxPyramidImage::GetCompatiblePixelFormats() const {
  CheckInitialised("GetCompatiblePixelFormats");
  return Level0("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

// Falls back to the default instead of throwing when there are no levels.
qvxPixelFormat qvxPyramidImage::GetPixelFormat() const {
  return levels_.empty() ? kDefaultPixelFormat : levels_.front()->GetPixelFormat();
}

int32_t qvxPyramidImage::GetBitsPerChannel() const {
  int32_t bits = 8;
  for (const auto& level : levels_) bits = std::max(bits, level->GetBitsPerChannel());
  return bits;
}

void qvxPyramidImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  qvxDrawWholeImage(*this, destination, options);
}

void qvxPyramidImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                        qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  if (!qvxClipScaling(source, GetBounds(), destination_rect, destination.GetBounds())) return;
  const float scale_x = static_cast<float>(destination_rect.Width()) / source.Width();
  const float scale_y = static_cast<float>(destination_rect.Height()) / source.Height();
  // The larger scale decides, so neither axis is drawn from a level too coarse for it: 1000 x 1000
  // shown at 500 x 100 asks for 0.5, not 0.1.
  qvxImage& level = SelectLevel(scale_y > scale_x ? scale_y : scale_x);
  const qvxSize size = level.GetPixelSize();
  const int32_t rx = qvxLevelRatio(width_, size.width);
  const int32_t ry = qvxLevelRatio(height_, size.height);
  const auto divide = [](int32_t value, int32_t ratio) {
    return qvxRound(static_cast<double>(value) / ratio);
  };
  // Edges are rounded one by one, so two requests that share an edge still share it in the level.
  // At a ratio of 4, 10 to 30 becomes 3 to 8.
  const qvxRect level_source{divide(source.left, rx), divide(source.top, ry),
                             divide(source.right, rx), divide(source.bottom, ry)};
  level.ScaleFromROIToROI(destination, level_source, destination_rect, options);
}

qvxVariant qvxPyramidImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  CheckInitialised("GetMetadata");
  // At scale 0 every level qualifies, so the smallest one answers, ahead of any value stored on
  // this image.
  if (key == qvxImageKey::kBackgroundColor) return SelectLevel(0.0f).GetMetadata(key, options);
  qvxVariant value = qvxImage::GetMetadata(key, options);
  if (value.IsEmpty()) value = Level0("GetMetadata").GetMetadata(key, options);
  return value;
}

// The initialised flag stays set, which is why Level0 and SelectLevel test for an empty list
// themselves.
void qvxPyramidImage::Close() { levels_.clear(); }

void qvxPyramidImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}
