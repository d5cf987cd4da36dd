/*
 * Shows a window of a borrowed image by shifting each requested rectangle by a fixed offset before
 * the source draws it. The pixel size is the region's own, while format and data queries are
 * forwarded to the source. Once Close has dropped the source, those queries and the drawing calls
 * throw.
 */
#include "image/composite/image_region.h"

#include "image/composite/scaling_clip.h"
#include "image/image_exception.h"
#include "image/writable_image.h"

qvxImageRegion::qvxImageRegion(qvxImage& source, qvxPoint offset, qvxSize size)
    : source_(source), offset_(offset) {
  if (size.width < 1 || size.height < 1) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxImageRegion::qvxImageRegion");
  }
  SetPixelSize(size);
  SetInitialised();
}

int32_t qvxImageRegion::GetNoChannels() const {
  return source_.Get(*this, "GetNoChannels").GetNoChannels();
}

uint64_t qvxImageRegion::GetDataSize() const {
  return source_.Get(*this, "GetDataSize").GetDataSize();
}

// Uses IsSet and Peek because Get, without a source, asks the outer image for its class name to
// build the error text, and would call back here without end.
std::string_view qvxImageRegion::GetClassName() const {
  return source_.IsSet() ? source_.Peek()->GetClassName() : "qvxImageRegion";
}

qvxPixelFormatRanges qvxImageRegion::GetCompatiblePixelFormats() const {
  return source_.Get(*this, "GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxImageRegion::GetPixelFormat() const {
  return source_.Get(*this, "GetPixelFormat").GetPixelFormat();
}

int32_t qvxImageRegion::GetBitsPerChannel() const {
  return source_.Get(*this, "GetBitsPerChannel").GetBitsPerChannel();
}

// The caller's options are dropped; the source sees an empty set.
void qvxImageRegion::ConvertTo(qvxWritableImage& destination, const qvxOptions&) {
  source_.Get(*this, "ConvertTo").ConvertTo(destination, qvxEmptyOptions());
}

void qvxImageRegion::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                       qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  qvxImage& inner = source_.Get(*this, "ScaleFromROIToROI");
  // No emptiness test: a clip to nothing reaches the source, whose own clipping draws nothing.
  MapRectToRect(source, GetBounds(), destination_rect, destination.GetBounds());
  // The shift comes after the mapping, which works against the region's own bounds. With offset
  // (100, 50), region pixel (10, 10) is read at source pixel (110, 60).
  inner.ScaleFromROIToROI(destination, qvxMoveRect(source, offset_.x, offset_.y), destination_rect,
                          options);
}

void qvxImageRegion::Close() { source_.Reset(); }
