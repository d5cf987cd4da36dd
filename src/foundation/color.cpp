// Colours: depth scaling, names and hexadecimal texts, luminance, blending and wavelengths.

#include "foundation/color.h"

#include <algorithm>

#include "foundation/exception.h"
#include "foundation/format.h"

namespace {

// Keeps each colour as three 16-bit components whose significant bits sit at the top, so depths
// from 1 to 16 share one scale. Setters shift values up through Store and getters shift them down,
// once CheckBits has refused a depth that would make the shift invalid. Packed, named and
// hexadecimal colours enter through the component setter at 8 bits. Blending, scaling and
// wavelength tinting work on the stored 16-bit components.
void CheckBits(int bits, int highest, const char* operation) {
  if (bits < 1 || bits > highest) {
    throw qvxException(qvxErrorCode::kInvalidParameter, std::string("qvxColor::") + operation,
                       true);
  }
}

// The low bits become zero, so 255 at 8 bits is stored as 65,280, not 65,535. Bits above the depth
// are lost in the cast.
uint16_t Store(uint16_t value, int bits) { return static_cast<uint16_t>(value << (16 - bits)); }

// Reading stops at the first character that is not a hexadecimal digit.
uint8_t HexPair(const std::string& text, size_t at) {
  unsigned value = 0;
  // The caller must ensure that two characters exist at this position. "7G" gives 7, not 0x70, and
  // "G7" gives 0.
  for (size_t i = at; i < at + 2; ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    value = value * 16 + digit;
  }
  return static_cast<uint8_t>(value);
}

struct NamedColor {
  const char* name;
  uint8_t red, green, blue;
};

// Names match exactly and in lower case only; "Red" is not found and, being shorter than seven
// characters, ends as black.
constexpr NamedColor kNamedColors[] = {
    {"black", 0, 0, 0},       {"white", 255, 255, 255}, {"red", 255, 0, 0},
    {"green", 0, 255, 0},     {"blue", 0, 0, 255},      {"cyan", 0, 255, 255},
    {"magenta", 255, 0, 255}, {"yellow", 255, 255, 0},
};

// The second argument picks the formula, so swapping the two can change the result. Below 32,767
// they are multiplied, and the product stays within 32 bits: 40,000 with 20,000 gives 24,414.
uint16_t OverlayComponent(uint32_t a, uint32_t b) {
  if (b < 32767) return static_cast<uint16_t>(std::min<uint32_t>(2 * a * b / 65535, 65535));
  const int64_t t = int64_t{a} * b / 65535;
  // The lower bound matters where the formulas meet: 0 with 32,767 comes to -1 and is raised to 0.
  return static_cast<uint16_t>(std::clamp<int64_t>(2 * (int64_t{a} + b - t) - 65535, 0, 65535));
}

}  // namespace

qvxColor::qvxColor(uint32_t packed) {
  // Red is the lowest byte, so 0x112233 has red 0x33 and blue 0x11. The top byte is ignored.
  SetColor(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, 8);
}

void qvxColor::SetColor(uint16_t red, uint16_t green, uint16_t blue, int bits) {
  CheckBits(bits, 16, "SetColor");
  red_ = Store(red, bits);
  green_ = Store(green, bits);
  blue_ = Store(blue, bits);
}

void qvxColor::SetColor(const std::string& text) {
  for (const NamedColor& named : kNamedColors) {
    if (text == named.name) {
      SetColor(named.red, named.green, named.blue, 8);
      return;
    }
  }
  // Seven characters are what the last pair, at 5 and 6, needs. The first one is skipped whatever
  // it is, and any after the seventh are ignored: "#ff8000" gives 255, 128, 0.
  if (text.size() >= 7) {
    SetColor(HexPair(text, 1), HexPair(text, 3), HexPair(text, 5), 8);
  } else {
    SetColor(0, 0, 0, 8);
  }
}

uint16_t qvxColor::GetRed16(int bits) const {
  CheckBits(bits, 16, "GetRed16");
  // Reverses Store by cutting the low bits without rounding: 65,280 at 8 bits gives 255.
  return static_cast<uint16_t>(red_ >> (16 - bits));
}

uint16_t qvxColor::GetGreen16(int bits) const {
  CheckBits(bits, 16, "GetGreen16");
  return static_cast<uint16_t>(green_ >> (16 - bits));
}

uint16_t qvxColor::GetBlue16(int bits) const {
  CheckBits(bits, 16, "GetBlue16");
  return static_cast<uint16_t>(blue_ >> (16 - bits));
}

void qvxColor::GetRGB16(uint16_t& red, uint16_t& green, uint16_t& blue, int bits) const {
  CheckBits(bits, 16, "GetRGB16");
  red = static_cast<uint16_t>(red_ >> (16 - bits));
  green = static_cast<uint16_t>(green_ >> (16 - bits));
  blue = static_cast<uint16_t>(blue_ >> (16 - bits));
}

void qvxColor::GetRGB8(uint8_t& red, uint8_t& green, uint8_t& blue, int bits) const {
  // The limit is 8 here because each result must fit in a byte.
  CheckBits(bits, 8, "GetRGB8");
  red = static_cast<uint8_t>(red_ >> (16 - bits));
  green = static_cast<uint8_t>(green_ >> (16 - bits));
  blue = static_cast<uint8_t>(blue_ >> (16 - bits));
}

uint32_t qvxColor::GetPackedRGB8() const {
  return uint32_t{GetRed8()} | uint32_t{GetGreen8()} << 8 | uint32_t{GetBlue8()} << 16;
}

uint16_t qvxColor::GetGrey16(int bits) const {
  CheckBits(bits, 16, "GetGrey16");
  // The weights add up to 1, which keeps grey in the range of a component. Pure 8-bit green gives
  // 38,319 and, at 8 bits, 149.
  const double grey = 0.587 * green_ + 0.299 * red_ + 0.114 * blue_;
  return static_cast<uint16_t>(static_cast<uint32_t>(grey) >> (16 - bits));
}

std::string qvxColor::GetHexText() const {
  return qvxFormat("#%02x%02x%02x", GetRed8(), GetGreen8(), GetBlue8());
}

// Works channel by channel, so the result can be a colour that neither had: red with blue gives
// magenta.
void qvxColor::Max(const qvxColor& other) {
  red_ = std::max(red_, other.red_);
  green_ = std::max(green_, other.green_);
  blue_ = std::max(blue_, other.blue_);
}

void qvxColor::Overlay(const qvxColor& other) {
  red_ = OverlayComponent(red_, other.red_);
  green_ = OverlayComponent(green_, other.green_);
  blue_ = OverlayComponent(blue_, other.blue_);
}

qvxColor qvxColor::Scale(float factor) const {
  // Products above 65,535 keep their low 16 bits; negative ones are taken as 0.
  const auto scale = [factor](uint16_t component) {
    const float product = static_cast<float>(component) * factor;
    // The cap keeps the conversion to 32 bits defined, and NaN fails the test and gives 0. A
    // component of 60,000 with factor 2 becomes 120,000 and is kept as 54,464.
    return static_cast<uint16_t>(product > 0.0f ? static_cast<uint32_t>(std::min(product, 4.0e9f))
                                                : 0u);
  };
  return qvxColor(scale(red_), scale(green_), scale(blue_), 16);
}

void qvxColor::ApplyWavelength(float nm) {
  float red, green, blue;
  qvxWavelengthToRGB(nm, red, green, blue);
  // The factors lie between 0 and 1, so a product cannot exceed the component. A wavelength of 0
  // leaves the colour unchanged.
  red_ = static_cast<uint16_t>(static_cast<float>(red_) * red);
  green_ = static_cast<uint16_t>(static_cast<float>(green_) * green);
  blue_ = static_cast<uint16_t>(static_cast<float>(blue_) * blue);
}

void qvxWavelengthToRGB(float nm, float& red, float& green, float& blue) {
  // Must be tested first, or 0 would fall into the range up to 380 and give magenta.
  if (nm == 0.0f) {
    red = green = blue = 1.0f;
  } else if (nm <= 380.0f) {
    red = 1.0f, green = 0.0f, blue = 1.0f;
  } else if (nm <= 440.0f) {
    red = (440.0f - nm) / 60.0f, green = 0.0f, blue = 1.0f;
  } else if (nm <= 490.0f) {
    red = 0.0f, green = (nm - 440.0f) / 50.0f, blue = 1.0f;
  } else if (nm <= 510.0f) {
    red = 0.0f, green = 1.0f, blue = (510.0f - nm) / 20.0f;
  } else if (nm <= 580.0f) {
    // Within a range one channel ramps linearly, and neighbouring ranges agree at their borders,
    // so there are no jumps. At 545 red is 35 / 70 = 0.5 with full green.
    red = (nm - 510.0f) / 70.0f, green = 1.0f, blue = 0.0f;
  } else if (nm <= 645.0f) {
    red = 1.0f, green = (645.0f - nm) / 65.0f, blue = 0.0f;
  } else {
    red = 1.0f, green = 0.0f, blue = 0.0f;
  }
}
