/*
 * Sends pixel operations to the imaging kit and turns a failed status into an exception. ForType
 * hands out one of four constant adapters, whose pixel type goes along with each kit call.
 * CheckStatus then sees the result, using the adapter's name and operation text for the message.
 */
#include "image/kit_adapter.h"

#include <string>

#include "image/image_exception.h"

namespace {

// The texts are matched by position, so they must stay in the order resize, rotate, copy, sharpen,
// flip. They only label errors; the pixel type is what the kit receives.
constexpr qvxIppInterface kColor8{
    "qvxIppInterfaceColor8",
    kit::PixelType::kColor8,
    {"IppResize(ippiResizeSqrPixel_8u_C3R)", "IppRotate(ippiRotate_8u_C3R)",
     "IppCopy(ippiCopy_8u_C3R)", "IppSharpen(ippiFilterSharpen_8u_C3R)",
     "Flip(ippiMirror_8u_C3IR)"}};
constexpr qvxIppInterface kMono8{
    "qvxIppInterfaceMono8",
    kit::PixelType::kMono8,
    {"IppResize(ippiResizeSqrPixel_8u_C1R)", "IppRotate(ippiRotate_8u_C1R)",
     "IppCopy(ippiCopy_8u_C1R)", "IppSharpen(ippiFilterSharpen_8u_C1R)",
     "Flip(ippiMirror_8u_C1IR)"}};
// Sixteen-bit samples are sharpened as the unsigned values they are.
constexpr qvxIppInterface kColor16{
    "qvxIppInterfaceColor16",
    kit::PixelType::kColor16,
    {"IppResize(ippiResizeSqrPixel_16u_C3R)", "IppRotate(ippiRotate_16u_C3R)",
     "IppCopy(ippiCopy_16u_C3R)", "IppSharpen(ippiFilterSharpen_16u_C3R)",
     "Flip(ippiMirror_16u_C3IR)"}};
constexpr qvxIppInterface kMono16{
    "qvxIppInterfaceMono16",
    kit::PixelType::kMono16,
    {"IppResize(ippiResizeSqrPixel_16u_C1R)", "IppRotate(ippiRotate_16u_C1R)",
     "IppCopy(ippiCopy_16u_C1R)", "IppSharpen(ippiFilterSharpen_16u_C1R)",
     "Flip(ippiMirror_16u_C1IR)"}};

}  // namespace

// The adapters are constants with static storage, so the reference stays valid and callers can
// share it. A value outside the four types falls out of the switch and gets the Color8 adapter.
const qvxIppInterface& qvxIppInterface::ForType(kit::PixelType type) {
  switch (type) {
    case kit::PixelType::kColor8:
      return kColor8;
    case kit::PixelType::kMono8:
      return kMono8;
    case kit::PixelType::kColor16:
      return kColor16;
    case kit::PixelType::kMono16:
      return kMono16;
  }
  return kColor8;
}

// A failed copy on the Mono8 adapter, for instance, gives an info that starts
// "qvxIppInterfaceMono8::IppCopy(ippiCopy_8u_C1R) generated an '".
void qvxIppInterface::CheckStatus(std::string_view prefix, std::string_view operation,
                                  kit::Status status) {
  if (status == kit::Status::kOk) return;
  std::string info;
  info.append(prefix).append("::").append(operation).append(" generated an '");
  info.append(kit::StatusText(status)).append("' error");
  throw qvxImageException(qvxImageErrorCode::kProcessing, std::move(info));
}

void qvxIppInterface::IppResize(kit::ConstView source, kit::Window window, kit::View destination,
                                int32_t interpolation, std::span<uint8_t> work) const {
  CheckStatus(name_, texts_.resize,
              kit::Resize(type_, source, window, destination,
                          static_cast<kit::Interpolation>(interpolation), work));
}

void qvxIppInterface::IppRotate(kit::ConstView source, kit::View destination, double degrees,
                                double x_shift, double y_shift, int32_t interpolation) const {
  // The flag is the top bit, which is the sign bit of the signed parameter, so the masking is done
  // unsigned. For example 0x80000001 splits into interpolation 1 and smooth edges on.
  const uint32_t code = static_cast<uint32_t>(interpolation);
  kit::Rotation rotation;
  rotation.degrees = degrees;
  rotation.x_shift = x_shift;
  rotation.y_shift = y_shift;
  rotation.interpolation = static_cast<kit::Interpolation>(code & ~kSmoothEdgeFlag);
  rotation.smooth_edges = (code & kSmoothEdgeFlag) != 0;
  CheckStatus(name_, texts_.rotate, kit::Rotate(type_, source, destination, rotation));
}

void qvxIppInterface::IppCopy(kit::ConstView source, kit::View destination) const {
  CheckStatus(name_, texts_.copy, kit::Copy(type_, source, destination));
}

void qvxIppInterface::IppSharpen(kit::ConstView source, kit::View destination) const {
  CheckStatus(name_, texts_.sharpen, kit::Sharpen(type_, source, destination));
}

void qvxIppInterface::Flip(kit::View image) const {
  CheckStatus(name_, texts_.flip, kit::Mirror(type_, image));
}
