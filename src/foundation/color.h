// An RGB colour held at 16 bits per component whatever depth it was given in: background
// colours, fill colours, channel tints and annotation colours, read from names or "#rrggbb".

#pragma once

#include <cstdint>
#include <string>

class qvxColor {
 public:
  qvxColor() = default;  // black
  qvxColor(uint16_t red, uint16_t green, uint16_t blue, int bits) {
    SetColor(red, green, blue, bits);
  }
  // Red in bits 0-7, green in bits 8-15, blue in bits 16-23.
  explicit qvxColor(uint32_t packed);

  // Bits 1 to 16, else code 8. A component is stored shifted left by 16 - bits, its high bits
  // not replicated: 8-bit 255 becomes 65,280.
  void SetColor(uint16_t red, uint16_t green, uint16_t blue, int bits);
  // "black", "white", "red", "green", "blue", "cyan", "magenta", "yellow" (with case), or a text
  // of 7 or more characters whose characters 1-2, 3-4, 5-6 are hexadecimal; else black.
  void SetColor(const std::string& text);

  uint16_t GetRed16(int bits = 16) const;
  uint16_t GetGreen16(int bits = 16) const;
  uint16_t GetBlue16(int bits = 16) const;
  void GetRGB16(uint16_t& red, uint16_t& green, uint16_t& blue, int bits) const;
  void GetRGB8(uint8_t& red, uint8_t& green, uint8_t& blue, int bits = 8) const;
  uint8_t GetRed8() const { return static_cast<uint8_t>(red_ >> 8); }
  uint8_t GetGreen8() const { return static_cast<uint8_t>(green_ >> 8); }
  uint8_t GetBlue8() const { return static_cast<uint8_t>(blue_ >> 8); }
  uint32_t GetPackedRGB8() const;
  uint16_t GetGrey16(int bits = 16) const;
  uint8_t GetGrey8() const { return static_cast<uint8_t>(GetGrey16(8)); }
  bool IsGrey() const { return red_ == green_ && green_ == blue_; }
  // "#rrggbb", lower case.
  std::string GetHexText() const;

  bool operator==(const qvxColor& other) const = default;

  void Max(const qvxColor& other);
  void Overlay(const qvxColor& other);
  qvxColor Scale(float factor) const;
  void ApplyWavelength(float nm);

 private:
  uint16_t red_ = 0;
  uint16_t green_ = 0;
  uint16_t blue_ = 0;
};

// The visible colour of a wavelength in nanometres as fractions in [0, 1]; 0 gives white.
void qvxWavelengthToRGB(float nm, float& red, float& green, float& blue);
