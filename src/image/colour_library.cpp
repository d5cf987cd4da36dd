#include "image/colour_library.h"

#include <lcms2.h>

namespace {

// One context for the process: its first use makes it, the C++ runtime's guard makes that happen
// once when several threads arrive together, and it is kept until the process ends.
cmsContext Context() {
  static const cmsContext context = cmsCreateContext(nullptr, nullptr);
  return context;
}

cmsUInt32Number PixelType(const qvxColourPixelType& type) {
  cmsUInt32Number space = 0;
  if (type.channels == 3) space = COLORSPACE_SH(PT_RGB);
  if (type.channels == 1) space = COLORSPACE_SH(PT_GRAY);
  // Any other count has no colour space, for which the library makes no transform.
  return space | CHANNELS_SH(type.channels) | BYTES_SH(type.bytes) |
         DOSWAP_SH(type.swapped ? 1 : 0);
}

}  // namespace

void qvxIccProfile::Close::operator()(void* handle) const {
  cmsCloseProfile(static_cast<cmsHPROFILE>(handle));
}

qvxIccProfile::~qvxIccProfile() = default;

std::optional<qvxIccProfile> qvxIccProfile::FromMemory(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  cmsHPROFILE handle =
      cmsOpenProfileFromMemTHR(Context(), bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  if (!handle) return std::nullopt;
  return qvxIccProfile(handle);
}

qvxIccProfile qvxIccProfile::Srgb() { return qvxIccProfile(cmsCreate_sRGBProfileTHR(Context())); }

std::unique_ptr<qvxColourTransform> qvxColourTransform::Create(
    std::span<const qvxIccProfile* const> profiles, qvxColourPixelType input,
    qvxColourPixelType output) {
  std::vector<cmsHPROFILE> handles;
  for (const qvxIccProfile* profile : profiles) handles.push_back(profile->Handle());
  if (handles.empty()) return nullptr;
  cmsHTRANSFORM handle = cmsCreateMultiprofileTransformTHR(
      Context(), handles.data(), static_cast<cmsUInt32Number>(handles.size()), PixelType(input),
      PixelType(output), INTENT_PERCEPTUAL, 0);
  if (!handle) return nullptr;
  return std::unique_ptr<qvxColourTransform>(new qvxColourTransform(handle));
}

qvxColourTransform::~qvxColourTransform() {
  cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
}

void qvxColourTransform::Apply(const void* input, void* output, uint32_t pixels) const {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), input, output, pixels);
}
