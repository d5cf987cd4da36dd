/*
 * Checks the texts, message and XML form of exceptions, then the log they write to. TableException
 * brings its own text table and logs itself on construction, so it serves the text tests and the
 * log test alike. LogFolder points TMPDIR at a fresh folder for as long as it lives, so it must
 * exist before the first line a test wants to read back. The log's start line comes once per
 * process, so the log test accepts either two or three lines.
 */
#include "foundation/exception.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "foundation/io/temp_files.h"
#include "foundation/log.h"
#include "foundation/module_path.h"
#include "platform/local_time.h"

namespace {

// Known and unknown codes are mixed to show the fallback. The unknown text prints the code in
// lower-case hex without padding, so 10 reads 0xa and 18 reads 0x12.
TEST(ExceptionTest, GeneralCodesHaveTheirTextsAndOthersTheUnknownText) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0, "No error"},
      {2, "Failed to allocate memory"},
      {9, "Type conversion out of range"},
      {10, "An unknown error has occurred (0xa)"},
      {17, "Invalid version number"},
      {18, "An unknown error has occurred (0x12)"},
      {0x1234, "An unknown error has occurred (0x1234)"},
  };
  for (const auto& c : cases) EXPECT_EQ(qvxException(c.code).GetErrorText(), c.text);
}

TEST(ExceptionTest, MessageAddsTheInfoInParentheses) {
  EXPECT_EQ(qvxException(2).GetMessage(), "Failed to allocate memory");
  EXPECT_EQ(qvxException(2, "x").GetMessage(), "Failed to allocate memory (x)");
  EXPECT_STREQ(qvxException(3, "a.qvxi").what(), "Failed to open a file (a.qvxi)");
}

// A subclass with a table of its own, falling back to the general one.
class TableException : public qvxException {
 public:
  // Log() runs in this constructor's body because a virtual call made during the base constructor
  // would still reach the base GetErrorText. Here the override is in place, so code 1024 is logged
  // as "Own text".
  explicit TableException(uint32_t code) : qvxException(code, "info", false) { Log(); }
  std::string GetErrorText() const override {
    static constexpr qvxErrorText kTable[] = {{1024, "Own text"}};
    // The own table is asked first and a miss goes on to the base class. 1024 is found here, 8
    // gets the general "Invalid parameter", and 1025 misses both and gives the unknown text with
    // 0x401.
    if (const auto text = qvxFindErrorText(kTable, GetCode())) return std::string(*text);
    return qvxException::GetErrorText();
  }
};

TEST(ExceptionTest, SubclassesSupplyTheirOwnTexts) {
  EXPECT_EQ(TableException(1024).GetMessage(), "Own text (info)");
  EXPECT_EQ(TableException(8).GetErrorText(), "Invalid parameter");
  EXPECT_EQ(TableException(1025).GetErrorText(), "An unknown error has occurred (0x401)");
}

TEST(ExceptionTest, XmlFormHoldsCodeTextAndInfoInOrder) {
  TiXmlElement parent("errors");
  // The exception is a temporary that is gone after this statement, so the element has to hold the
  // texts itself.
  const TiXmlElement* element = qvxException(9, "70000 -> word").ToXml(parent);
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Value(), "qvxerror");
  const char* names[] = {"code", "text", "info"};
  const char* texts[] = {"9", "Type conversion out of range", "70000 -> word"};
  const TiXmlElement* child = element->FirstChildElement();
  for (int i = 0; i < 3; ++i, child = child->NextSiblingElement()) {
    // Must stay an ASSERT: with fewer than three children the next lines and the loop step would
    // dereference null.
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->Value(), names[i]);
    EXPECT_STREQ(child->GetText(), texts[i]);
  }
}

// The log keeps its name across releases: a shared object's version is no part of it.
TEST(LogTest, TheFileIsNamedAfterTheUnversionedModule) {
  // In the last case ".sound" also begins with ".so", yet the title is not cut there but at the
  // real ".so.1" suffix. A name without such a suffix, like qvx_tests, stays whole.
  const std::pair<const char*, const char*> cases[] = {
      {"libQVXread2.so.2.0", "libQVXread2"},
      {"libQVXread2.so.2.0.0", "libQVXread2"},
      {"libQVXread2.so", "libQVXread2"},
      {"QVXread2.dll", "QVXread2"},
      {"qvx_tests", "qvx_tests"},
      {"libso.sound.so.1", "libso.sound"},
  };
  for (const auto& [module, title] : cases) EXPECT_EQ(qvxLogFileTitle(module), title) << module;
  // Only the end of the path is compared, since the folder in front depends on the environment.
  EXPECT_TRUE(qvxLogFilePath().ends_with(qvxLogFileTitle(qvxGetModulePath().GetName()) + ".log"));
}

TEST(LogTest, LinesAreStampedWithTheLocalTime) {
  // The last field is milliseconds and is padded to three digits, so 42 prints as .042; month,
  // hour, minute and second are padded to two.
  const qvxOsLocalTime time{2020, 1, 31, 14, 5, 9, 42};
  EXPECT_EQ(qvxFormatLogLine(time, "Process start"), "2020.01.31 14:05:09.042 Process start\n");
}

// Points the temporary folder, and so the log, at a folder of the test's own.
class LogFolder {
 public:
  LogFolder() {
    const char* previous = std::getenv("TMPDIR");
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. If
    // TMPDIR was unset, previous_ stays empty and the destructor unsets it again instead of
    // leaving an empty value.
    if (previous != nullptr) previous_ = previous;
    // folder_ is built before this body runs, so its own path still lies under the former
    // temporary folder.
    setenv("TMPDIR", folder_.Path("").c_str(), 1);
  }
  ~LogFolder() {
    if (previous_) {
      setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  std::vector<std::string> Lines() const {
    std::string path = qvxLogFilePath();
    // The log path is joined with backslashes, which a POSIX stream would take as part of the file
    // name.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(path);
    std::vector<std::string> lines;
    // If the log can't be opened, this loop ends at once and the result is empty, which the
    // caller's size check reports.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  TempFolder folder_;
  std::optional<std::string> previous_;
};

TEST(LogTest, AnExceptionThatLogsWritesItsOwnTextAfterOneStartLine) {
  LogFolder folder;
  { TableException error(1024); }
  qvxLog("second %d", 2);
  const std::vector<std::string> lines = folder.Lines();
  // Guards the index size() - 2 below. Counting from the end keeps the checks independent of
  // whether a start line was written.
  ASSERT_GE(lines.size(), 2u);
  const std::string stamp = R"(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d\.\d{3} )";
  EXPECT_TRUE(std::regex_match(
      lines[lines.size() - 2],
      std::regex(stamp + R"(qvxException thrown with error 1024: Own text \(info\))")))
      << lines[lines.size() - 2];
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(stamp + "second 2")));
  // The start line comes once per process, before the first line written and with its stamp;
  // an earlier test of the same process may have taken it already.
  if (lines.size() == 3) {
    // A stamp is 24 characters long: 10 for the date, a blank, 12 for the time with milliseconds,
    // and another blank.
    EXPECT_EQ(lines[0].substr(24), "Process start");
    EXPECT_EQ(lines[0].substr(0, 24), lines[1].substr(0, 24));
  } else {
    EXPECT_EQ(lines.size(), 2u);
  }
}

}  // namespace
