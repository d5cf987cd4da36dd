/*
 * Checks the INI reader from parsed text to looked-up values. Most tests go through Parsed, which
 * writes the text to a file and returns the finished object. GetValue looks in one named section,
 * while FindValue searches across sections. Names are compared without regard to case, and a
 * default is returned just for keys that don't exist.
 */
#include "foundation/io/ini_file.h"

#include <gtest/gtest.h>

#include "foundation/error_matchers.h"
#include "foundation/io/local_file.h"
#include "foundation/io/temp_files.h"

namespace {

// The folder and its file are gone when this returns, so the object must have read everything in
// its constructor. The first argument, true, leaves the bytes unconverted.
qvxIniFile Parsed(const std::string& text, bool trim_values = true) {
  TempFolder folder;
  qvxLocalFile file(folder.Write("key.ini", text));
  return qvxIniFile(true, file, trim_values);
}

TEST(IniFileTest, SectionsAndKeysIgnoreCase) {
  // Both headings name the same section, so their keys are merged. The mixed line ends show that
  // CRLF and LF are both accepted.
  const qvxIniFile ini = Parsed("[Layer0]\r\nA = 1\r\n[layer0]\nB=2\n");
  ASSERT_EQ(ini.GetSections().size(), 1u);
  EXPECT_EQ(ini.GetValue("LAYER0", "a").ToInt(), 1);
  EXPECT_EQ(ini.GetValue("Layer0", "B").ToInt(), 2);
  EXPECT_EQ(ini.GetValue("Layer0", "C", "none").ToString(), "none");
  EXPECT_EQ(ini.GetValue("Other", "A", 5).ToInt(), 5);
  ASSERT_NE(ini.FindSection("LaYeR0"), nullptr);
  EXPECT_EQ(ini.FindSection("LaYeR0")->size(), 2u);
  EXPECT_EQ(ini.FindSection("missing"), nullptr);
}

TEST(IniFileTest, TrimsKeysAndValuesAsAsked) {
  EXPECT_EQ(Parsed("Key=  value  ").GetValue("", "Key").ToString(), "value");
  // Without trimming, the leading blanks of the value survive, but the trailing ones are still
  // dropped.
  EXPECT_EQ(Parsed("Key=  value  ", false).GetValue("", "Key").ToString(), "  value");
  EXPECT_EQ(Parsed(" Key =v").GetValue("", "Key").ToString(), "v");
  // The last of several equal keys wins. In the next but one case the line is split at its first
  // '=', so the value may contain more of them.
  EXPECT_EQ(Parsed("a=1\na=2").GetValue("", "a").ToString(), "2");
  EXPECT_EQ(Parsed("a=b=c").GetValue("", "a").ToString(), "b=c");
}

TEST(IniFileTest, LinesWithoutAKeyNameSections) {
  // A line without '=' or with nothing before it starts a new section. That includes ";comment",
  // so z belongs to a section of that name, and "[Spaced] " keeps its trailing blank in the name.
  const qvxIniFile ini = Parsed("top=1\n[Spaced] \nx=1\n=odd\ny=2\n;comment\nz=3\n[a]\nshared=a\n");
  EXPECT_EQ(ini.FindValue("top").ToString(), "1");
  EXPECT_TRUE(ini.GetValue("Spaced", "x").IsEmpty());
  EXPECT_EQ(ini.GetValue("Spaced ", "x").ToString(), "1");
  EXPECT_EQ(ini.GetValue("=odd", "y").ToString(), "2");
  EXPECT_EQ(ini.GetValue(";comment", "z").ToString(), "3");
  const qvxIniFile order = Parsed("[B]\nk=b\n[a]\nk=a\n");
  // Both sections hold k, and [a] is found first although [B] comes first in the file: the search
  // follows the section names in order, ignoring case.
  EXPECT_EQ(order.FindValue("K").ToString(), "a");
  EXPECT_EQ(order.FindValue("missing", "d").ToString(), "d");
}

TEST(IniFileTest, EmptyValuesReadAsEmptyVariants) {
  const qvxIniFile ini = Parsed("[s]\nempty=\n");
  // The key exists, so its empty value is returned and the default is not used.
  EXPECT_TRUE(ini.GetValue("s", "empty", "default").IsEmpty());
  EXPECT_TRUE(ini.FindValue("empty", "default").IsEmpty());
}

TEST(IniFileTest, ConvertsAnsiUnlessKeptAndSkipsTheUtf8Mark) {
  TempFolder folder;
  // 0xE9 is an accented e in the ANSI code page and becomes the two bytes C3 A9 in UTF-8 when the
  // first argument is false.
  qvxLocalFile ansi(folder.Write("ansi.ini", "name=caf\xE9"));
  EXPECT_EQ(qvxIniFile(false, ansi, true).GetValue("", "name").ToString(), "caf\xC3\xA9");
  qvxLocalFile marked(folder.Write("utf8.ini", "\xEF\xBB\xBFname=x"));
  EXPECT_EQ(qvxIniFile(true, marked, true).GetValue("", "name").ToString(), "x");
  const qvxIniFile named(folder.Path("utf8.ini"));
  EXPECT_EQ(named.GetFileName(), folder.Path("utf8.ini"));
  EXPECT_QVX_ERROR(qvxIniFile(folder.Path("missing.ini")), 3);
  EXPECT_TRUE(qvxIniFile().GetSections().empty());
}

TEST(IniFileTest, FilesAboveOneMebibyteAreRefused) {
  TempFolder folder;
  // The two characters of "a=" are taken off so that the file is exactly 0x100000 bytes, the
  // largest size accepted. One byte more is refused with code 6.
  qvxLocalFile largest(folder.Write("largest.ini", "a=" + std::string(0x100000 - 2, 'x')));
  EXPECT_EQ(qvxIniFile(true, largest, true).GetValue("", "a").ToString().size(), 0x100000u - 2);
  qvxLocalFile too_large(folder.Write("large.ini", std::string(0x100001, 'x')));
  EXPECT_QVX_ERROR(qvxIniFile(true, too_large, true), 6, too_large.GetName() + " (too large)");
  qvxLocalFile short_file(folder.Write("short.ini", "a"));
  EXPECT_QVX_ERROR(qvxIniFile(true, short_file, true), 4);
}

}  // namespace
