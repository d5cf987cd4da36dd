#include "api/associated_image_request.h"

#include <memory>
#include <optional>

#include "api/exception.h"
#include "api/jpeg_output.h"
#include "api/output_image.h"
#include "api/region_parameters.h"
#include "foundation/property_key.h"
#include "image/image.h"
#include "image/options.h"

int32_t qvxrGetMetaImage::DoExecute(qvxImage& image) {
  const qvxOptions& parameters = GetParams();
  const std::string name = GetParam("metaimagename").ToString();
  qvxPropertyKey key(name);
  qvxrAddKeyAttributes(key, parameters, {"metaimagename", "format"});

  qvxImage* associated = image.SubImage(key);
  if (associated == nullptr) throw qvxrException(qvxrCode::kMetaImageNotPresent, name);

  // The layout of raw rows, when it differs from the picture's own: a paste into an empty image
  // may convert the samples (to 8-bit BGR for a raw picture), and the host must read the rows as
  // they are.
  std::optional<qvxPixelFormat> rows;
  if (qvxrAsksForJpeg(parameters)) {
    // Encoded as stored: colour parameters do not apply to JPEG output.
    output_ = qvxrEncodeJpeg(*associated);
  } else {
    qvxrOutputImage raw;
    raw.Paste(*associated, associated->GetBounds(), qvxEmptyOptions());
    // The slide, not the associated image, answers "gamma" "default".
    const qvxrColourParams colour = qvxrReadColourParams(parameters, image);
    if (!colour.IsDefaultColour()) raw.ApplyColourCorrection(colour.adjustment);
    if (colour.sharpen) raw.Sharpen();
    if (raw.IsInitialised()) rows = raw.GetPixelFormat();
    output_ = raw.TakeBuffer();
  }
  SetBufferResults(output_);
  SetImageInfoResults(*associated);
  if (rows) {
    SetResult("nochannels", static_cast<int32_t>(rows->channels));
    SetResult("bitsperchannel", static_cast<int32_t>(rows->bits_per_channel));
  }
  return 0;
}
