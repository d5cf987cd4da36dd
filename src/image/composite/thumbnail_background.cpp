#include "image/composite/thumbnail_background.h"

#include <algorithm>

#include "image/raw_buffer_image.h"

namespace {

constexpr double kThumbnailSide = 128;

}  // namespace

qvxSize qvxThumbnailSize(qvxSize size) {
  const double w = size.width;
  const double h = size.height;
  qvxSize thumbnail{static_cast<int32_t>(kThumbnailSide), static_cast<int32_t>(kThumbnailSide)};
  if (w / h < 1.0) {
    thumbnail.width = qvxRound(w * kThumbnailSide / h);
  } else {
    thumbnail.height = qvxRound(h * kThumbnailSide / w);
  }
  // A very elongated image still gets one row or column.
  thumbnail.width = std::max(thumbnail.width, 1);
  thumbnail.height = std::max(thumbnail.height, 1);
  return thumbnail;
}

qvxColor qvxThumbnailBackground(qvxImage& image, const qvxOptions& options) {
  image.CheckInitialised("CalculateBackground");
  const qvxSize size = image.GetPixelSize();
  // Nothing to look at, and no side to divide by.
  if (size.width < 1 || size.height < 1) return qvxColor();
  qvxRawBufferImage thumbnail(qvxThumbnailSize(size), kDefaultPixelFormat);
  image.Resize(thumbnail, options);
  return thumbnail.CalculateBackground(options);
}
