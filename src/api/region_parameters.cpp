#include "api/region_parameters.h"

#include "api/exception.h"
#include "foundation/format.h"
#include "foundation/measurement.h"
#include "foundation/no_case.h"
#include "image/image.h"
#include "image/property_keys.h"

namespace {

// Equality in the parameter's own type: a text must be exactly "default", while a number equals
// it when it is 0, because the text reads as the number 0.
bool IsDefault(const qvxOptions& parameters, const char* name) {
  const qvxVariant* value = parameters.Find(name);
  return value != nullptr && *value == qvxVariant("default");
}

float ReadFloat(const qvxOptions& parameters, const char* name, float fallback) {
  const qvxVariant* value = parameters.Find(name);
  return value ? value->ToFloat() : fallback;
}

}  // namespace

qvxrColourParams qvxrReadColourParams(const qvxOptions& parameters, qvxImage& image) {
  qvxrColourParams colour;
  if (IsDefault(parameters, "gamma")) {
    colour.adjustment.gamma =
        image.GetMetadata(qvxImageKey::kDefaultGamma, qvxEmptyOptions()).ToFloat();
    if (colour.adjustment.gamma == 0.0f) colour.adjustment.gamma = 1.0f;
  } else {
    colour.adjustment.gamma = ReadFloat(parameters, "gamma", 1.0f);
  }
  const qvxVariant* sharpen = parameters.Find("sharpen");
  colour.sharpen = sharpen ? sharpen->ToBool() : false;
  colour.adjustment.blue = ReadFloat(parameters, "blue", 1.0f);
  colour.adjustment.green = ReadFloat(parameters, "green", 1.0f);
  colour.adjustment.red = ReadFloat(parameters, "red", 1.0f);
  colour.adjustment.contrast = ReadFloat(parameters, "contrast", 1.0f);
  colour.adjustment.brightness = ReadFloat(parameters, "brightness", 0.0f);
  return colour;
}

bool qvxrAsksForJpeg(const qvxOptions& parameters) {
  const qvxVariant* format = parameters.Find("format");
  return format != nullptr && qvxEqualNoCase(format->ToString(), "JPEG");
}

float qvxrReadAngle(const qvxOptions& parameters, qvxImage& image) {
  const qvxVariant angle =
      IsDefault(parameters, "angle")
          ? image.GetMetadata(qvxImageKey::kDefaultViewingAngle, qvxEmptyOptions())
          : parameters.Get("angle");
  return qvxNormalizeAngle(angle.ToFloat());
}

qvxPixelFormat qvxrReadPixelFormat(const qvxOptions& parameters) {
  qvxPixelFormat format = kDefaultPixelFormat;
  if (const qvxVariant* value = parameters.Find("format")) {
    const std::string text = value->ToString();
    if (qvxEqualNoCase(text, "JPEG")) return format;
    if (qvxEqualNoCase(text, "RGB")) {
      format.channels = 3;
      format.channel_order = qvxChannelOrder::kRgb;
    } else if (qvxEqualNoCase(text, "BGR")) {
      format.channels = 3;
      format.channel_order = qvxChannelOrder::kBgr;
    } else if (qvxEqualNoCase(text, "Y")) {
      format.channels = 1;
      format.channel_order = qvxChannelOrder::kGrey;
    } else {
      throw qvxrException(qvxrCode::kInvalidParameter, "format = " + text);
    }
  }
  if (const qvxVariant* value = parameters.Find("bitsperchannel")) {
    const int32_t bits = value->ToInt();
    if (bits < 1 || bits > 16) {
      throw qvxrException(qvxrCode::kInvalidParameter, qvxFormat("bitsperchannel = %d", bits));
    }
    format.bits_per_channel = static_cast<uint32_t>(bits);
  }
  if (const qvxVariant* value = parameters.Find("rowalignment")) {
    const int32_t alignment = value->ToInt();
    if (alignment < 0) {
      throw qvxrException(qvxrCode::kInvalidParameter, qvxFormat("rowalignment = %d", alignment));
    }
    format.row_alignment = static_cast<uint32_t>(alignment);
  }
  return format;
}
