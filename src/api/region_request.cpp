#include "api/region_request.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "api/exception.h"
#include "api/jpeg_output.h"
#include "api/output_image.h"
#include "api/region_geometry.h"
#include "api/region_parameters.h"
#include "foundation/color.h"
#include "foundation/format.h"
#include "foundation/measurement.h"
#include "image/image.h"
#include "image/options.h"
#include "image/property_keys.h"

namespace {

// An int32 edge from host values whose sum may leave the range: -6 rather than a wrapped edge.
int32_t Edge(int64_t value, const char* what) {
  if (value < INT32_MIN || value > INT32_MAX) {
    throw qvxrException(qvxrCode::kInvalidParameter,
                        qvxFormat("%s = %lld", what, static_cast<long long>(value)));
  }
  return static_cast<int32_t>(value);
}

// The rectangle spanned by both equals the bounds.
bool LiesWithin(const qvxRect& rect, const qvxRect& bounds) {
  return rect.left >= bounds.left && rect.top >= bounds.top && rect.right <= bounds.right &&
         rect.bottom <= bounds.bottom;
}

qvxColor BackgroundOf(qvxImage& image) {
  return qvxColor(image.GetMetadata(qvxImageKey::kBackgroundColor, qvxEmptyOptions()).ToDword());
}

// Where the pixels of a region come from and where they go.
struct RegionShape {
  qvxRect source;   // the asked rectangle of the image
  qvxSize output;   // the asked size
  float theta;      // the turn of the output in degrees, 0 for none
  qvxSize working;  // the bounds of the output turned by theta, drawn before turning back
};

// The source rectangle turned with the output, about its own centre.
qvxRect TurnedSource(const qvxRect& source, float theta) {
  const qvxRect r = qvxrRotateRect(source, theta);
  const qvxPoint centre = qvxRectCentre(source);
  const int64_t left = int64_t{centre.x} - qvxRound(r.Width() * 0.5);
  const int64_t top = int64_t{centre.y} - qvxRound(r.Height() * 0.5);
  return {Edge(left, "left"), Edge(top, "top"), Edge(left + r.Width(), "right"),
          Edge(top + r.Height(), "bottom")};
}

// Raw rows in the asked pixel format: scaled from the turned source, turned back to the output
// size over the background, then colour-adjusted and sharpened.
std::unique_ptr<qvxrOutputImage> DrawRaw(qvxImage& image, const qvxOptions& parameters,
                                         const RegionShape& shape, const qvxrColourParams& colour) {
  const bool rotated = shape.theta != 0.0f;
  auto drawn = std::make_unique<qvxrOutputImage>(shape.working, qvxrReadPixelFormat(parameters));
  const qvxRect source = rotated ? TurnedSource(shape.source, shape.theta) : shape.source;
  if (!LiesWithin(source, image.GetBounds())) drawn->Cls(BackgroundOf(image));
  image.ScaleFromROIToROI(*drawn, source, {0, 0, shape.working.width, shape.working.height},
                          parameters);
  if (rotated) {
    auto turned = std::make_unique<qvxrOutputImage>(shape.output, qvxrReadPixelFormat(parameters));
    turned->Cls(BackgroundOf(image));
    drawn->Rotate(*turned, shape.theta, qvxEmptyOptions());
    drawn = std::move(turned);
  }
  if (!colour.IsDefaultColour()) drawn->ApplyColourCorrection(colour.adjustment);
  if (colour.sharpen) drawn->Sharpen();
  return drawn;
}

}  // namespace

// "height" is asked for before "width".
qvxSize qvxrGetRegion::ReadOutputSize() const {
  const int32_t height = GetParam("height").ToInt();
  const int32_t width = GetParam("width").ToInt();
  return {width, height};
}

// By corner or by centre; the parameters are asked for from the last to the first.
qvxRect qvxrGetRegion::ReadSource() const {
  if (HasParam("top")) {
    const int64_t sh = GetParam("sourceheight").ToInt();
    const int64_t sw = GetParam("sourcewidth").ToInt();
    const int64_t top = GetParam("top").ToInt();
    const int64_t left = GetParam("left").ToInt();
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), Edge(left + sw, "right"),
            Edge(top + sh, "bottom")};
  }
  const int32_t sh = GetParam("sourceheight").ToInt();
  const int32_t sw = GetParam("sourcewidth").ToInt();
  const int32_t y = GetParam("y").ToInt();
  const int32_t x = GetParam("x").ToInt();
  return qvxRectFromCentre({x, y}, {sw, sh});
}

int32_t qvxrGetRegion::DoExecute(qvxImage& image) {
  const qvxOptions& parameters = GetParams();
  RegionShape shape{};
  shape.output = ReadOutputSize();
  shape.source = ReadSource();
  const int32_t w = shape.output.width;
  const int32_t h = shape.output.height;
  if (w < 1 && h < 1) {
    throw qvxrException(qvxrCode::kInvalidParameter, qvxFormat("Size = (%d, %d)", w, h));
  }

  const qvxrColourParams colour = qvxrReadColourParams(parameters, image);
  shape.theta = qvxNormalizeAngle(-qvxrReadAngle(parameters, image));
  const bool rotated = shape.theta != 0.0f;
  const qvxRect turned = rotated ? qvxrRotateRect({0, 0, w, h}, shape.theta) : qvxRect{0, 0, w, h};
  shape.working = {Edge(turned.Width(), "width"), Edge(turned.Height(), "height")};

  const bool jpeg = qvxrAsksForJpeg(parameters);
  // A JPEG output of a side below 1 fails as a raw one does in its buffer.
  if (jpeg && (w < 1 || h < 1)) {
    throw qvxException(qvxErrorCode::kInvalidParameter, qvxFormat("Size = (%d, %d)", w, h));
  }

  // A plain JPEG request inside the image lets a JPEG-backed image copy its stored blocks.
  if (jpeg && !rotated && !colour.sharpen && colour.IsDefaultColour() &&
      LiesWithin(shape.source, image.GetBounds())) {
    const std::unique_ptr<qvxWritableImage> destination = qvxrCreateJpegDestination(shape.working);
    image.ScaleFromROIToROI(*destination, shape.source,
                            {0, 0, shape.working.width, shape.working.height}, parameters);
    SetImageInfoResults(*destination);
    return Deliver(qvxrTakeJpegStream(*destination));
  }
  const std::unique_ptr<qvxrOutputImage> output = DrawRaw(image, parameters, shape, colour);
  SetImageInfoResults(*output);
  return Deliver(jpeg ? qvxrEncodeJpeg(*output) : output->TakeBuffer());
}

int32_t qvxrGetRegion::Deliver(qvxBuffer bytes) {
  output_ = std::move(bytes);
  SetBufferResults(output_);
  return 0;
}
