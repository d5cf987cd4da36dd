/*
 * Checks qvxColor's storage, text parsing, bit-count limits and blending, and the colours given to
 * wavelengths. Components are held in 16 bits whatever depth they arrive in, and getters shift
 * them down to the depth asked for. Most expected numbers follow from that shift.
 */
#include "foundation/color.h"

#include <gtest/gtest.h>

#include "foundation/error_matchers.h"

namespace {

TEST(ColorTest, StoresComponentsShiftedToSixteenBits) {
  const qvxColor white(255, 255, 255, 8);
  // 255 is shifted left by 8 to give 65280, not stretched to 65535. A one-bit 1 is likewise
  // shifted by 15 to 32768, and both come back unchanged at their own depth.
  EXPECT_EQ(white.GetRed16(16), 65280);
  EXPECT_EQ(white.GetRed8(), 255);
  EXPECT_EQ(qvxColor(65535, 0, 0, 16).GetRed8(), 255);
  const qvxColor one_bit(1, 0, 0, 1);
  EXPECT_EQ(one_bit.GetRed16(16), 32768);
  EXPECT_EQ(one_bit.GetRed16(1), 1);
  EXPECT_EQ(qvxColor(), qvxColor(0, 0, 0, 8));
}

TEST(ColorTest, PacksRedIntoTheLowByte) {
  const qvxColor color(0x00FF8000u);
  EXPECT_EQ(color.GetRed8(), 0);
  EXPECT_EQ(color.GetGreen8(), 128);
  EXPECT_EQ(color.GetBlue8(), 255);
  EXPECT_EQ(color.GetPackedRGB8(), 0x00FF8000u);
}

TEST(ColorTest, ReadsNamesAndHexTexts) {
  const struct {
    const char* text;
    // Text that is not understood gives black rather than keeping the colour set before: a wrong
    // length, or a name with a capital. Digits of either case are accepted. In "#1g2h3i" each pair
    // is read up to its first non-hex character, giving 1, 2 and 3.
    const char* hex;
  } cases[] = {
      {"#FF8000", "#ff8000"}, {"xff8000", "#ff8000"}, {"#ff80", "#000000"},
      {"Red", "#000000"},     {"red", "#ff0000"},     {"cyan", "#00ffff"},
      {"#A0B0C0", "#a0b0c0"}, {"#1g2h3i", "#010203"},
  };
  for (const auto& c : cases) {
    qvxColor color(1, 2, 3, 8);
    color.SetColor(std::string(c.text));
    EXPECT_EQ(color.GetHexText(), c.hex) << c.text;
  }
}

TEST(ColorTest, BitCountsOutsideTheirRangeFailAndLeaveTheColour) {
  qvxColor color(1, 2, 3, 8);
  // SetColor refuses 0 and 17 bits, and GetRGB8 already refuses 9. The final comparison shows that
  // a refused call changes no component.
  EXPECT_QVX_ERROR(color.SetColor(0, 0, 0, 17), 8, "qvxColor::SetColor");
  EXPECT_QVX_ERROR(color.SetColor(0, 0, 0, 0), 8, "qvxColor::SetColor");
  uint8_t r, g, b;
  EXPECT_QVX_ERROR(color.GetRGB8(r, g, b, 9), 8, "qvxColor::GetRGB8");
  EXPECT_QVX_ERROR(color.GetGrey16(17), 8, "qvxColor::GetGrey16");
  EXPECT_QVX_ERROR(color.GetBlue16(0), 8, "qvxColor::GetBlue16");
  EXPECT_EQ(color, qvxColor(1, 2, 3, 8));
}

TEST(ColorTest, GreyMaxAndOverlay) {
  // 0.587 of 255 is 149.7, and the result is cut to 149 rather than rounded.
  EXPECT_EQ(qvxColor(0, 255, 0, 8).GetGrey8(), 149);
  qvxColor a(10, 200, 30, 16);
  a.Max(qvxColor(20, 100, 30, 16));
  EXPECT_EQ(a, qvxColor(20, 200, 30, 16));
  qvxColor base(1000, 40000, 65535, 16);
  base.Overlay(qvxColor(0, 65535, 30000, 16));
  EXPECT_EQ(base.GetRed16(), 0);
  EXPECT_EQ(base.GetGreen16(), 65535);
  // The argument's 30000 lies below half of the range, so the product is doubled: 2 * 65535 *
  // 30000 / 65535 is 60000. An argument of 0 gives 0, and a full one gives the full value.
  EXPECT_EQ(base.GetBlue16(), 60000);
  EXPECT_EQ(qvxColor(1000, 0, 0, 16).Scale(0.5f).GetRed16(), 500);
}

TEST(ColorTest, WavelengthsGiveTheirVisibleColour) {
  float r, g, b;
  qvxWavelengthToRGB(470, r, g, b);
  EXPECT_FLOAT_EQ(r, 0);
  EXPECT_FLOAT_EQ(g, 0.6f);
  EXPECT_FLOAT_EQ(b, 1);
  qvxWavelengthToRGB(700, r, g, b);
  EXPECT_EQ((std::array<float, 3>{r, g, b}), (std::array<float, 3>{1, 0, 0}));
  // A wavelength below the visible range still gets a colour, violet, not black.
  qvxWavelengthToRGB(300, r, g, b);
  EXPECT_EQ((std::array<float, 3>{r, g, b}), (std::array<float, 3>{1, 0, 1}));
  qvxColor unchanged(10, 20, 30, 8);
  // Wavelength 0 means no tint and leaves the colour alone; it is not treated as another value
  // below the visible range.
  unchanged.ApplyWavelength(0);
  EXPECT_EQ(unchanged, qvxColor(10, 20, 30, 8));
  qvxColor tinted(255, 255, 255, 8);
  tinted.ApplyWavelength(700);
  EXPECT_EQ(tinted.GetHexText(), "#ff0000");
}

}  // namespace
