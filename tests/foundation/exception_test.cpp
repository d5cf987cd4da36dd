#include "foundation/exception.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "foundation/log.h"
#include "platform/local_time.h"

namespace {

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
  explicit TableException(uint32_t code) : qvxException(code, "info", false) { Log(); }
  std::string GetErrorText() const override {
    static constexpr qvxErrorText kTable[] = {{1024, "Own text"}};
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
  const TiXmlElement* element = qvxException(9, "70000 -> word").ToXml(parent);
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Value(), "qvxerror");
  const char* names[] = {"code", "text", "info"};
  const char* texts[] = {"9", "Type conversion out of range", "70000 -> word"};
  const TiXmlElement* child = element->FirstChildElement();
  for (int i = 0; i < 3; ++i, child = child->NextSiblingElement()) {
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->Value(), names[i]);
    EXPECT_STREQ(child->GetText(), texts[i]);
  }
}

std::string ReadLog() {
  std::string path = qvxLogFilePath();
  std::replace(path.begin(), path.end(), '\\', '/');
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LogTest, LinesAreStampedWithTheLocalTime) {
  const qvxOsLocalTime time{2020, 1, 31, 14, 5, 9, 42};
  EXPECT_EQ(qvxFormatLogLine(time, "Process start"), "2020.01.31 14:05:09.042 Process start\n");
}

TEST(LogTest, AnExceptionThatLogsWritesItsOwnTextOnce) {
  const std::string before = ReadLog();
  TableException error(1024);
  const std::string after = ReadLog();
  ASSERT_GT(after.size(), before.size());
  const std::string added = after.substr(before.size());
  EXPECT_TRUE(std::regex_search(
      added, std::regex(R"(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d\.\d{3} )"
                        R"(qvxException thrown with error 1024: Own text \(info\)\n$)")))
      << added;
  // The start line comes once per process, before the first line written.
  const size_t start = after.rfind("Process start");
  EXPECT_NE(start, std::string::npos);
  qvxLog("second %d", 2);
  EXPECT_EQ(ReadLog().rfind("Process start"), start);
}

}  // namespace
