#include "api/image_requests.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "api/exception.h"
#include "api/image_registry.h"
#include "foundation/filename.h"
#include "foundation/format.h"
#include "foundation/io/local_file.h"
#include "foundation/no_case.h"
#include "foundation/property_key.h"
#include "image/geometry.h"
#include "image/image.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/mandelbrot_image.h"
#include "image/options.h"
#include "image/property_keys.h"
#include "image/zstack_image.h"

namespace {

// The scanner family's own formats, the only ones opened by path.
constexpr std::array<std::string_view, 4> kOpenableExtensions = {"qvxi", "qvxis", "vmu", "vms"};

// A physical length in pixels of a side of `pixels` pixels and `extent` physical units, in
// single-precision products and quotients, as stored conversions were computed. An image without
// physical extent has no pixel size for a length.
int32_t PhysicalLengthToPixels(const qvxImage& image, int32_t length, int32_t pixels,
                               int64_t extent) {
  if (extent == 0) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            std::string(image.GetClassName()) + "::PhysicalToPixelSize");
  }
  const float product = static_cast<float>(length) * static_cast<float>(pixels);
  const float quotient = static_cast<float>(static_cast<double>(product) /
                                            static_cast<double>(static_cast<float>(extent)));
  return qvxRound(static_cast<double>(quotient));
}

}  // namespace

int32_t qvxrInitFileImage::Execute(qvxrImageRegistry& images) {
  const qvxFilename path(GetParam("filename").ToString());
  const std::string extension = path.GetExtension();
  bool openable = false;
  for (std::string_view known : kOpenableExtensions) openable |= qvxEqualNoCase(extension, known);
  if (!openable) throw qvxrException(qvxrCode::kUnsupportedFiletype, extension);

  std::unique_ptr<qvxImage> image = CreateImageFromFile(std::make_unique<qvxLocalFile>(path), true);
  if (!image) return -1;
  const int32_t id = images.Add(std::move(image));
  SetResult("imageid", id);
  return id;
}

int32_t qvxrInitTestImage::Execute(qvxrImageRegistry& images) {
  const int32_t width = GetParam("width", qvxVariant(1048576)).ToInt();
  const int32_t height = GetParam("height", qvxVariant(786432)).ToInt();
  const int32_t id = images.Add(std::make_unique<qvxMandelbrotImage>(qvxSize{width, height}));
  SetResult("imageid", id);
  return id;
}

int32_t qvxrCloseImage::Execute(qvxrImageRegistry& images) {
  images.Close(GetImageId());
  return 0;
}

int32_t qvxrGetImageInfo::DoExecute(qvxImage& image) {
  SetImageInfoResults(image);
  SetResult("lens", image.GetMetadata(qvxImageKey::kLens, qvxEmptyOptions()));

  // An image without focal planes, or a focal-plane image whose list is empty, has the one
  // plane at 0.
  const auto* stack = dynamic_cast<const qvxZStackImage*>(&image);
  std::vector<int32_t> planes = stack ? stack->GetPlanes() : std::vector<int32_t>{};
  if (planes.empty()) planes = {0};
  SetResult("nozlayers", static_cast<int64_t>(planes.size()));
  SetResult("zmin", planes.front());
  SetResult("zmax", planes.back());
  std::string list;
  for (size_t i = 0; i < planes.size(); ++i) {
    SetResult(qvxFormat("zpos(%d)", static_cast<int>(i)), planes[i]);
    if (i > 0) list += ',';
    list += std::to_string(planes[i]);
  }
  SetResult("zlayers", list);
  return 0;
}

int32_t qvxrGetMetadata::DoExecute(qvxImage& image) {
  qvxPropertyKey key(GetParam("metadataname").ToString());
  qvxrAddKeyAttributes(key, GetParams(), {"metadataname"});
  SetResult("value", image.GetMetadata(key, qvxEmptyOptions()));
  return 0;
}

int32_t qvxrConvertUnits::DoExecute(qvxImage& image) {
  // Each block runs when one of its two inputs is given; an absent partner reads as 0 and its
  // output is not written. Blocks read parameters only, never each other's results.
  const auto block = [&](const char* a, const char* b, const char* out_a, const char* out_b,
                         auto convert) {
    const bool has_a = HasParam(a);
    const bool has_b = HasParam(b);
    if (!has_a && !has_b) return;
    const auto [x, y] = convert(GetParam(a, {}).ToInt(), GetParam(b, {}).ToInt());
    if (has_a) SetResult(out_a, x);
    if (has_b) SetResult(out_b, y);
  };

  block("physicalx", "physicaly", "pixelx", "pixely", [&](int32_t x, int32_t y) {
    image.CheckInitialised("PixelToPhysical", true);
    const qvxPoint p = PhysicalToPixel({x, y}, image.GetPhysicalBounds(), image.GetPixelSize());
    return std::pair{p.x, p.y};
  });
  block("pixelx", "pixely", "physicalx", "physicaly", [&](int32_t x, int32_t y) {
    const qvxPoint p = image.PixelToPhysical({x, y});
    return std::pair{p.x, p.y};
  });
  block("physicalwidth", "physicalheight", "pixelwidth", "pixelheight",
        [&](int32_t width, int32_t height) {
          image.CheckInitialised("PhysicalToPixelSize", true);
          const qvxSize size = image.GetPixelSize();
          const qvxRect bounds = image.GetPhysicalBounds();
          return std::pair{PhysicalLengthToPixels(image, width, size.width, bounds.Width()),
                           PhysicalLengthToPixels(image, height, size.height, bounds.Height())};
        });
  block("pixelwidth", "pixelheight", "physicalwidth", "physicalheight",
        [&](int32_t width, int32_t height) {
          const qvxSize s = image.PixelToPhysicalSize({width, height});
          return std::pair{s.width, s.height};
        });
  return 0;
}
