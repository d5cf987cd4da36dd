// Texts: formatting, case, encodings, measurements, lists, web texts and version numbers.

#include <gtest/gtest.h>

#include "foundation/error_matchers.h"
#include "foundation/format.h"
#include "foundation/measurement.h"
#include "foundation/no_case.h"
#include "foundation/text_encoding.h"
#include "foundation/text_list.h"
#include "foundation/url_text.h"
#include "foundation/version.h"

namespace {

TEST(FormatTest, CutsOutputAtTheLimit) {
  const std::string long_text(50000, 'x');
  EXPECT_EQ(qvxFormat("%s", long_text.c_str()).size(), kMaxFormattedLength);
  const std::string fits(3000, 'y');
  EXPECT_EQ(qvxFormat("<%s>", fits.c_str()), "<" + fits + ">");
  EXPECT_EQ(qvxFormat("%.2f", 2.5), "2.50");
}

TEST(NoCaseTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(qvxCompareNoCase("Lens", "LENS"), 0);
  EXPECT_LT(qvxCompareNoCase("ab", "abc"), 0);
  EXPECT_LT(qvxCompareNoCase("\xC3\xA9", "A"), 0);
  EXPECT_NE(qvxCompareNoCase("\xC3\xA9", "\xC3\x89"), 0);
  EXPECT_TRUE(qvxStartsWithNoCase("Slide_1", "slide_"));
  EXPECT_FALSE(qvxStartsWithNoCase("Sl", "slide_"));
  EXPECT_TRUE(qvxEndsWithNoCase("a.TIF", ".tif"));
  EXPECT_TRUE(qvxEndsWithNoCase("a", ""));
  EXPECT_TRUE(qvxContainsText("Aperio Image", "IMAGE", false));
  EXPECT_FALSE(qvxContainsText("Aperio Image", "IMAGE", true));
}

TEST(EncodingTest, RoundTripsUtf8AndUtf16) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\xAC";  // a é € 🔬
  const std::u16string wide = u"a\u00E9\u20AC\U0001F52C";
  EXPECT_EQ(qvxUtf8ToWide(text), wide);
  EXPECT_EQ(qvxWideToUtf8(wide), text);
  EXPECT_EQ(qvxUtf8ToWide(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(qvxWideToUtf8(u""), "");
}

TEST(EncodingTest, ReplacesMalformedSequences) {
  const struct {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},                              // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xE2\x82x", u"\uFFFDx"},                          // one maximal subpart
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(qvxUtf8ToWide(c.utf8), c.wide);
  EXPECT_EQ(qvxWideToUtf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(qvxWideToUtf8(std::u16string(1, char16_t{0xDC00})), "\xEF\xBF\xBD");
}

TEST(EncodingTest, AnsiIsWindows1252) {
  // Every byte survives a round trip through UTF-16.
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  EXPECT_EQ(qvxWideToAnsi(qvxAnsiToWide(all)), all);
  EXPECT_EQ(qvxAnsiToUtf8("\x80\xE9\x9F"), "\xE2\x82\xAC\xC3\xA9\xC5\xB8");  // € é Ÿ
  EXPECT_EQ(qvxUtf8ToAnsi("\xE2\x82\xAC \xC5\x93"), "\x80 \x9C");
  EXPECT_EQ(qvxWideToAnsi(u"\u4E2D\U0001F52C!"),
            "?"
            "?!");
}

TEST(MeasurementTest, FormatsLengthsAreasAndNumbers) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {qvxFormatLength(1500, ""), "1.5 \xC2\xB5m"},
      {qvxFormatLength(2500000, ""), "2.5 mm"},
      {qvxFormatLength(-2500000, ""), "-2.5 mm"},
      {qvxFormatLength(999, ""), "999 nm"},
      {qvxFormatLength(7, "px"), "7 px"},
      {qvxFormatLength(0, ""), "0"},
      {qvxFormatLength(1500, "cm"), "1500 nm"},
      {qvxFormatArea(2.5e10), "0.025 mm\xC2\xB2"},
      {qvxFormatArea(10000), "10000 nm\xC2\xB2"},
      {qvxFormatArea(20000), "0.02 \xC2\xB5m\xC2\xB2"},
      {qvxFormatMeasurement(1234.4, "nm"), "1234 nm"},
      {qvxFormatMeasurement(99.99, "mm"), "100 mm"},
      {qvxFormatMeasurement(3.0, "mm"), "3 mm"},
      {qvxFormatMeasurement(0.0123, "mm"), "0.0123 mm"},
      {qvxFormatMeasurement(0.0004, "mm"), "0"},
      {qvxFormatMeasurement(250.0, "nm"), "250 nm"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(MeasurementTest, NormalisesAnglesAndRoundsToIntegers) {
  EXPECT_FLOAT_EQ(qvxNormalizeAngle(-90), 270);
  EXPECT_FLOAT_EQ(qvxNormalizeAngle(720), 0);
  EXPECT_FLOAT_EQ(qvxNormalizeAngle(-360), 360);
  EXPECT_EQ(qvxFloorToInt(-1.5f), -2);
  EXPECT_EQ(qvxCeilToInt(1.25f), 2);
  EXPECT_EQ(qvxCeilDoubleToInt(-1.75), -1);
}

TEST(TextListTest, SplitsJoinsAndTrims) {
  EXPECT_EQ(qvxSplit("1..2", "."), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(qvxSplit(" a, b ;c", ",;"), (std::vector<std::string>{" a", " b ", "c"}));
  EXPECT_TRUE(qvxSplit("", ",").empty());
  EXPECT_EQ(qvxJoinDistinct({"a", "b", "a", "c"}).ToString(), "a, b & c");
  EXPECT_EQ(qvxJoinDistinct({"a", "a"}).ToString(), "a");
  EXPECT_TRUE(qvxJoinDistinct({}).IsEmpty());
  EXPECT_EQ(qvxTrim(" \t x y \r\n"), "x y");
}

TEST(UrlTextTest, EncodesCombinesAndStripsMarkup) {
  EXPECT_EQ(qvxUrlEncode("a b/c"), "a%20b%2fc");
  EXPECT_EQ(qvxUrlEncode("\xC3\xA9-._~"), "%c3%a9-._~");
  EXPECT_EQ(qvxUrlCombine("server/ ", "/images/1"), "server/images/1");
  EXPECT_EQ(qvxUrlCombine("server", ""), "server");
  EXPECT_EQ(qvxHtmlToText("<html><body bgcolor=x><h1>Not Found</h1></body></html>"), "Not Found");
  EXPECT_EQ(qvxHtmlToText("plain <b>bold</b> text"), "plain bold text");
  EXPECT_EQ(qvxHtmlToText("a <b>c</b> d <e"), "a c d <e");
}

TEST(VersionTest, ParsesUpToFourNumbers) {
  const struct {
    const char* text;
    qvxVersionNumber expected;
    const char* printed;
  } cases[] = {
      {"2.0.23.0", {2, 0, 23, 0}, "2.0.23"},
      {"version 1.5 beta", {1, 5, 0, 0}, "1.5.0"},
      {"1.2.3.4.5", {1, 2, 3, 4}, "1.2.3.4"},
  };
  for (const auto& c : cases) {
    const qvxVersionNumber version{std::string(c.text)};
    EXPECT_EQ(version, c.expected) << c.text;
    EXPECT_EQ(version.GetText(), c.printed);
  }
  EXPECT_EQ(qvxVersionNumber().GetText(), "0.0.0.1");
  EXPECT_QVX_ERROR(qvxVersionNumber(std::string("0.0.0.0")), 17);
  EXPECT_QVX_ERROR(qvxVersionNumber(std::string("abc")), 17);
  EXPECT_QVX_ERROR(qvxVersionNumber(std::string("1.99999999999")), 9);
}

}  // namespace
