#include "foundation/xml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/error_matchers.h"

namespace {

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

TEST(XmlDepthTest, MeasuresElementNesting) {
  const struct {
    std::string text;
    int depth;
  } cases[] = {
      {"", 0},
      {"<?xml version=\"1.0\"?><r/>", 1},
      {"<r><a/><b><c x='>' y=\"/>\"/></b></r>", 3},
      {"<r><!-- <a><a><a> --><![CDATA[<b><b>]]></r>", 1},
      {"<!DOCTYPE r><r>text &lt; more</r>", 1},
      {Nested(256), 256},
      // Markup that TinyXML does not know ends at its first '>', quotes or not: what follows is
      // parsed, and so counted.
      {"<!x '><a><a/></a>", 2},
      {"<r><'x><a><a/></a></r>", 3},
      {"<?pi \"?><a/>", 1},
      {"<?XML version='>'?><a/>", 1},
      {"<?xml x' ?><a><a/></a>", 2},
      // A lead byte takes the quote after it when TinyXML reads UTF-8, and not when it reads
      // bytes: the deeper reading counts.
      {"<r x='\xC3'><a y='><a><a/></a>'/></r>", 3},
      {"<r x='\xC3\xA9'><a/></r>", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(qvxXmlNestingDepth(c.text), c.depth) << c.text;
}

TEST(XmlDepthTest, RefusesDeepDocumentsBeforeParsing) {
  qvxCheckXmlDepth(Nested(256));
  EXPECT_QVX_ERROR(qvxCheckXmlDepth(Nested(257)), 8);
  // Deep enough to overflow the parser's stack if it were reached.
  TiXmlDocument document;
  EXPECT_QVX_ERROR(qvxParseXml(document, Nested(200000)), 8);
  EXPECT_TRUE(qvxParseXml(document, "<r><a>1</a></r>"));
  EXPECT_FALSE(qvxParseXml(document, "<r><a>"));
}

[[noreturn]] void ThrowOwnCode(const std::string& info) { throw qvxException(1037, info); }

TEST(XmlDepthTest, CallersChooseTheirException) {
  EXPECT_QVX_ERROR(qvxCheckXmlDepth(Nested(300), ThrowOwnCode), 1037);
}

TEST(XmlValueTest, WritesValuesAsText) {
  TiXmlElement parent("p");
  qvxXmlAddElement(parent, "title", "abc");
  qvxXmlAddElement(parent, "code", 3);
  TiXmlElement* x = qvxXmlAddElement(parent, "x", 0.5);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->Parent(), &parent);
  EXPECT_STREQ(parent.FirstChildElement("title")->GetText(), "abc");
  EXPECT_STREQ(parent.FirstChildElement("code")->GetText(), "3");
  EXPECT_STREQ(x->GetText(), "0.500000");
  qvxBuffer bytes;
  bytes.Assign("b", 1, "");
  EXPECT_QVX_ERROR(qvxXmlAddElement(parent, "bin", qvxVariant(bytes)), 10);
  EXPECT_EQ(parent.FirstChildElement("bin"), nullptr);
}

TEST(XmlValueTest, ReadersTellMissingFromEmptyElements) {
  TiXmlDocument document;
  ASSERT_TRUE(qvxParseXml(document,
                          "<collection><view/><a><!--c-->text</a>"
                          "<image><name>first</name></image><image><name>second</name></image>"
                          "</collection>"));
  const TiXmlElement* root = document.RootElement();
  EXPECT_EQ(qvxXmlGetElementValue(root, "view").ToString(), "");
  EXPECT_FALSE(qvxXmlGetElementValue(root, "view").IsEmpty());
  EXPECT_TRUE(qvxXmlGetElementValue(root, "missing").IsEmpty());
  EXPECT_EQ(qvxXmlGetElementValue(root, "a").ToString(), "");
  EXPECT_FALSE(qvxXmlGetElementValue(root, "a").IsEmpty());

  const std::string view[] = {"view"};
  const std::string a[] = {"a"};
  const std::string name[] = {"collection", "image", "name"};
  const std::string missing[] = {"collection", "video"};
  EXPECT_EQ(qvxXmlGetValueAtPath(root, view).ToString(), "");
  EXPECT_FALSE(qvxXmlGetValueAtPath(root, view).IsEmpty());
  EXPECT_TRUE(qvxXmlGetValueAtPath(root, a).IsEmpty());
  EXPECT_EQ(qvxXmlGetValueAtPath(&document, name).ToString(), "first");
  EXPECT_EQ(qvxXmlFollowPath(&document, missing), nullptr);
  EXPECT_EQ(qvxXmlGetElementValue(root->FirstChildElement("image")->FirstChildElement("name"), "")
                .ToString(),
            "first");
}

TEST(XmlValueTest, FindPathTakesTheFirstElementOfEachNameAndStopsAtAMissingStep) {
  TiXmlDocument document;
  ASSERT_TRUE(qvxParseXml(document,
                          "<slide>text<!--note--><level><tile>a</tile></level>"
                          "<level><tile>b</tile><tile>c</tile><extra/></level></slide>"));
  const TiXmlElement* root = document.RootElement();
  const TiXmlElement* first_level = root->FirstChildElement("level");
  const TiXmlElement* first_tile = first_level->FirstChildElement("tile");
  const struct {
    const TiXmlNode* from;
    std::vector<std::string> names;
    const TiXmlElement* expected;
  } cases[] = {
      {&document, {"slide", "level", "tile"}, first_tile},
      {root, {"level", "tile"}, first_tile},
      {first_level, {}, first_level},
      // The first "level" has no "extra": the second is never looked at.
      {root, {"level", "extra"}, nullptr},
      {root, {"missing", "level"}, nullptr},
      {root, {"level", "tile", "tile"}, nullptr},
      {&document, {"Slide"}, nullptr},
      {&document, {"slide", "level", "tile", "a"}, nullptr},
      {nullptr, {"slide"}, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qvxXmlFindPath(c.from, c.names), c.expected) << ::testing::PrintToString(c.names);
  }
}

}  // namespace

// TinyXML steps over the bytes that a UTF-8 lead byte announces without looking for the end:
// texts that end in such a byte must leave it inside zeros of our own, never past the text.
TEST(XmlParseTest, TextsEndingInALeadByteFailWithinTheirBytes) {
  for (const char* text :
       {"<a>x\xF0", "<a\xF0", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\xE0",
        "<a><b\xF4\x8F", "\xEF\xBB\xBF<a>\xC3"}) {
    const std::string exact(text);
    TiXmlDocument document;
    EXPECT_FALSE(qvxParseXml(document, exact)) << text;
  }
  const std::string padded = qvxPaddedXmlText("<a/>");
  EXPECT_EQ(padded, std::string("<a/>\0\0\0", 7));
}

namespace {

const char* TextOf(const TiXmlDocument& document, const char* name) {
  const TiXmlElement* element = document.RootElement()->FirstChildElement(name);
  return element != nullptr && element->GetText() != nullptr ? element->GetText() : "<none>";
}

}  // namespace

// Texts of elements that hold only text keep their white space in the one parse, while every
// other parse condenses it as before, the two running at once: TinyXML's process-wide switch
// is never touched.
TEST(XmlParseTest, KeepingWhiteSpaceLeavesEveryOtherParseAsItWas) {
  const std::string text =
      "<r>\n  <a>  two  spaces </a>\n  <b>\t</b>\n  <c>&#x09;x&#32; </c> <d/>\n"
      "  <e> <![CDATA[ in ]]> </e><f><!-- note --> y </f><g>&lt;&#x20;&amp;</g>"
      "<'odd><h> h </h></r>";
  const auto check = [&](bool keep) {
    TiXmlDocument document;
    if (keep) {
      ASSERT_TRUE(qvxParseXmlKeepingWhiteSpace(document, text));
      EXPECT_STREQ(TextOf(document, "a"), "  two  spaces ");
      EXPECT_STREQ(TextOf(document, "b"), "\t");
      EXPECT_STREQ(TextOf(document, "c"), "\tx  ");
      EXPECT_STREQ(TextOf(document, "g"), "< &");
      EXPECT_STREQ(TextOf(document, "h"), " h ");
      // A blank text prints as text, not as the section that carried it through the parse.
      TiXmlPrinter printer;
      document.Accept(&printer);
      EXPECT_NE(printer.Str().find("<b>&#x09;</b>"), std::string::npos) << printer.Str();
    } else {
      ASSERT_TRUE(qvxParseXml(document, text));
      EXPECT_STREQ(TextOf(document, "a"), "two spaces");
      EXPECT_STREQ(TextOf(document, "b"), "<none>");
      EXPECT_STREQ(TextOf(document, "c"), "\tx ");
      EXPECT_STREQ(TextOf(document, "g"), "< &");
      EXPECT_STREQ(TextOf(document, "h"), "h");
    }
    // Gaps between elements are no text in either parse; a CDATA section stays as it is, and
    // text beside other nodes is read as TinyXML reads it.
    EXPECT_EQ(document.RootElement()->FirstChild()->ToElement()->ValueStr(), "a");
    EXPECT_STREQ(TextOf(document, "e"), " in ");
    EXPECT_STREQ(TextOf(document, "d"), "<none>");
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) check(t % 2 == 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(TiXmlBase::IsWhiteSpaceCondensed());
}
