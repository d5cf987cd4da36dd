// The one road from raw buffer images to the imaging kit: an adapter per pixel type calls the
// kit's operation and turns any status other than success, warnings included, into 1030 with
// the info "Adapter::Operation(function) generated an 'kit status text' error".

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kit/pixels.h"
#include "kit/status.h"

// The rotation's interpolation code may carry this flag: blend the edges of the rotated image.
inline constexpr uint32_t kSmoothEdgeFlag = 0x80000000u;

class qvxIppInterface {
 public:
  // The four adapters, one per pixel type; they live as long as the process.
  static const qvxIppInterface& ForType(kit::PixelType type);

  std::string_view GetName() const { return name_; }
  kit::PixelType GetPixelType() const { return type_; }

  void IppResize(kit::ConstView source, kit::Window window, kit::View destination,
                 int32_t interpolation, std::span<uint8_t> work) const;
  void IppRotate(kit::ConstView source, kit::View destination, double degrees, double x_shift,
                 double y_shift, int32_t interpolation) const;
  void IppCopy(kit::ConstView source, kit::View destination) const;
  // Writes the interior of the destination; both views have the same size.
  void IppSharpen(kit::ConstView source, kit::View destination) const;
  // Reverses the order of the rows in place.
  void Flip(kit::View image) const;

  // Nothing for status 0; else 1030 with "prefix::operation generated an '...' error".
  static void CheckStatus(std::string_view prefix, std::string_view operation, kit::Status status);

  // The texts of the operations, each naming the kit function in parentheses.
  struct Texts {
    std::string_view resize, rotate, copy, sharpen, flip;
  };

  constexpr qvxIppInterface(std::string_view name, kit::PixelType type, Texts texts)
      : name_(name), type_(type), texts_(texts) {}

 private:
  std::string_view name_;
  kit::PixelType type_;
  Texts texts_;
};
