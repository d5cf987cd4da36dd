/*
 * Stands in for a strip or tile without usable pixels. The constructor sets the size and the
 * initialised flag, so size and format can be asked for even when a failure is stored. ConvertTo,
 * ScaleFromROIToROI and CalculateBackground go through ThrowFailure, which throws the stored error
 * or, without one, returns so that nothing is drawn.
 */
#include "formats/tiff/placeholder_tile.h"

#include "image/image_exception.h"
#include "image/writable_image.h"

qvxPlaceholderTile::qvxPlaceholderTile(qvxSize size, int32_t channels,
                                       std::optional<Failure> failure)
    : channels_(channels), failure_(std::move(failure)) {
  SetPixelSize(size);
  SetInitialised();
}

qvxPixelFormat qvxPlaceholderTile::GetPixelFormat() const {
  return {8, static_cast<uint32_t>(channels_), qvxPacking::kWholeBytes, 0,
          channels_ == 1 ? qvxChannelOrder::kGrey : qvxChannelOrder::kRgb};
}

qvxPixelFormatRanges qvxPlaceholderTile::GetCompatiblePixelFormats() const {
  qvxPixelFormat maximum = GetPixelFormat();
  // The range runs from the exact format to the same one with free row alignment, so nothing but
  // the alignment may vary.
  maximum.row_alignment = kAnyRowAlignment;
  return {{GetPixelFormat(), maximum}};
}

void qvxPlaceholderTile::ThrowFailure() const {
  if (failure_) throw qvxImageException(failure_->code, failure_->info);
}

void qvxPlaceholderTile::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  ThrowFailure();
  // Nothing is drawn; a destination still to be made gets this tile's size, zero-filled.
  if (destination.IsInitialised()) return;
  destination
      .GetRawRegion(GetCompatiblePixelFormats(), qvxRectOfSize(GetPixelSize()), colour_manager_,
                    GetPixelSize(), options)
      .Finish();
}

void qvxPlaceholderTile::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect, qvxRect,
                                           const qvxOptions&) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  ThrowFailure();
}

qvxColor qvxPlaceholderTile::CalculateBackground(const qvxOptions&) {
  ThrowFailure();
  return {};
}
