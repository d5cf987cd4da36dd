#include "api/region_request.h"

#include <memory>

#include "api/exception.h"
#include "api/jpeg_output.h"
#include "api/output_image.h"
#include "api/region_geometry.h"
#include "api/region_parameters.h"
#include "foundation/color.h"
#include "foundation/format.h"
#include "foundation/measurement.h"
#include "foundation/no_case.h"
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

}  // namespace

int32_t qvxrGetRegion::DoExecute(qvxImage& image) {
  const qvxOptions& parameters = GetParams();

  // Output size, "height" asked for first.
  const qvxVariant height_param = GetParam("height");
  const qvxVariant width_param = GetParam("width");
  const int32_t h = height_param.ToInt();
  const int32_t w = width_param.ToInt();

  // Source rectangle, by corner or by centre.
  qvxRect source;
  if (HasParam("top")) {
    const int64_t sh = GetParam("sourceheight").ToInt();
    const int64_t sw = GetParam("sourcewidth").ToInt();
    const int64_t top = GetParam("top").ToInt();
    const int64_t left = GetParam("left").ToInt();
    source = {static_cast<int32_t>(left), static_cast<int32_t>(top), Edge(left + sw, "right"),
              Edge(top + sh, "bottom")};
  } else {
    const int32_t sh = GetParam("sourceheight").ToInt();
    const int32_t sw = GetParam("sourcewidth").ToInt();
    const int32_t y = GetParam("y").ToInt();
    const int32_t x = GetParam("x").ToInt();
    source = qvxRectFromCentre({x, y}, {sw, sh});
  }

  if (w < 1 && h < 1) {
    throw qvxrException(qvxrCode::kInvalidParameter, qvxFormat("Size = (%d, %d)", w, h));
  }

  const qvxrColourParams colour = qvxrReadColourParams(parameters, image);
  const float theta = qvxNormalizeAngle(-qvxrReadAngle(parameters, image));
  const bool rotated = theta != 0.0f;
  const qvxRect turned = rotated ? qvxrRotateRect({0, 0, w, h}, theta) : qvxRect{0, 0, w, h};
  const qvxSize working{Edge(turned.Width(), "width"), Edge(turned.Height(), "height")};

  const qvxVariant* format = parameters.Find("format");
  const bool jpeg = format != nullptr && qvxEqualNoCase(format->ToString(), "JPEG");
  const qvxRect bounds = image.GetBounds();

  // A JPEG output of a side below 1 fails as a raw one does in its buffer.
  if (jpeg && (w < 1 || h < 1)) {
    throw qvxException(qvxErrorCode::kInvalidParameter, qvxFormat("Size = (%d, %d)", w, h));
  }

  // A plain JPEG request inside the image lets a JPEG-backed image copy its stored blocks.
  const bool passthrough =
      jpeg && !rotated && !colour.sharpen && colour.IsDefaultColour() && LiesWithin(source, bounds);
  std::unique_ptr<qvxWritableImage> destination;
  std::unique_ptr<qvxrOutputImage> raw_destination;
  if (passthrough) {
    destination = qvxrCreateJpegDestination(working);
  } else {
    raw_destination = std::make_unique<qvxrOutputImage>(working, qvxrReadPixelFormat(parameters));
  }
  qvxWritableImage& target = passthrough ? *destination : *raw_destination;

  // The source rectangle turned with the output, about its own centre.
  qvxRect working_source = source;
  if (rotated) {
    const qvxRect r = qvxrRotateRect(source, theta);
    const qvxPoint centre = qvxRectCentre(source);
    const int64_t cx = centre.x;
    const int64_t cy = centre.y;
    const int64_t left = cx - qvxRound(r.Width() * 0.5);
    const int64_t top = cy - qvxRound(r.Height() * 0.5);
    working_source = {Edge(left, "left"), Edge(top, "top"), Edge(left + r.Width(), "right"),
                      Edge(top + r.Height(), "bottom")};
  }

  if (!LiesWithin(working_source, bounds)) raw_destination->Cls(BackgroundOf(image));
  image.ScaleFromROIToROI(target, working_source, {0, 0, working.width, working.height},
                          parameters);

  std::unique_ptr<qvxrOutputImage> rotated_output;
  if (rotated) {
    rotated_output =
        std::make_unique<qvxrOutputImage>(qvxSize{w, h}, qvxrReadPixelFormat(parameters));
    rotated_output->Cls(BackgroundOf(image));
    raw_destination->Rotate(*rotated_output, theta, qvxEmptyOptions());
  }
  qvxrOutputImage* raw_output = rotated ? rotated_output.get() : raw_destination.get();
  if (raw_output != nullptr) {
    if (!colour.IsDefaultColour()) raw_output->ApplyColourCorrection(colour.adjustment);
    if (colour.sharpen) raw_output->Sharpen();
  }
  qvxImage& output = raw_output ? static_cast<qvxImage&>(*raw_output) : *destination;
  SetImageInfoResults(output);

  if (passthrough) {
    output_ = qvxrTakeJpegStream(*destination);
  } else if (jpeg) {
    output_ = qvxrEncodeJpeg(*raw_output);
  } else {
    output_ = raw_output->TakeBuffer();
  }
  SetPointerResult("imagebuffer", output_.GetPointer().Get());
  SetResult("buffersize", int64_t{output_.GetSize()});
  return 0;
}
