// Every kind read from hand-written view states in both coordinate forms, checked against the
// expected geometry and measurement texts, then written, printed, parsed and read again.

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <ostream>

#include <memory>
#include <string>

#include "annotations/annotation_state.h"
#include "annotations/bitmap_annotation.h"
#include "foundation/exception.h"
#include "foundation/format.h"

namespace {

// 250 nm per pixel; the image centre lies at (1000, -2000) nm.
constexpr qvxAnnotationTransform kNoLens{{1000, -2000, 250, 250}, 0};
// The same frame as kNoLens, so both forms must give the same pixel geometry. The lens of 20 is
// what makes a state come out in nanometres when it is written.
constexpr qvxAnnotationTransform kLens{{1000, -2000, 250, 250}, 20};

// One kind of annotation in both coordinate forms, with the single geometry that both must give.
// Anchor and bounds are in pixels whichever form was read.
struct KindCase {
  const char* name;
  // The "annotation" element with the coordinates as floats, and as integer nanometres.
  const char* pixel_xml;
  // Each coordinate is the image centre plus 250 times the pixel: pixel 40 becomes 1000 + 40 * 250
  // = 11000 across and -2000 + 40 * 250 = 8000 down.
  const char* nanometre_xml;
  const char* display_name;
  const char* icon_name;
  qvxPointF anchor;
  qvxRect bounds;
  // Two labels are needed because a ruler without a lens counts pixels: 50 pixels read "50 px" in
  // the pixel form and 50 * 250 nm = "12.5 µm" in the other. The shapes with an area use the 250
  // nm in both forms.
  const char* pixel_label;
  const char* nanometre_label;
};

// The measurements follow from 250 nm per pixel. The freehand square of 40 pixels is 10 µm a side,
// hence 100 µm² and 40 µm; the rectangle is 10 by 5 µm, hence a perimeter of 30 µm; the circle's
// length is its radius, 4 pixels or 1 µm. The pointer's bounds reach 5 pixels past both ends and
// 40 to either side of its line. Icons have empty bounds.
const KindCase kKinds[] = {
    {"freehand",
     R"(<annotation type="freehand" color="#ff8000"><measuretype>3</measuretype><closed>1</closed>
        <pointlist><point><x>0</x><y>0</y></point><point><x>40</x><y>0</y></point>
        <point><x>40</x><y>40</y></point><point><x>0</x><y>40</y></point></pointlist></annotation>)",
     R"(<annotation type="freehand" color="#ff8000"><measuretype>3</measuretype><closed>1</closed>
        <pointlist><point><x>1000</x><y>-2000</y></point><point><x>11000</x><y>-2000</y></point>
        <point><x>11000</x><y>8000</y></point><point><x>1000</x><y>8000</y></point></pointlist>
        </annotation>)",
     "AnnotateFreehand",
     "annoFreehandW",
     {20, 20},
     {0, 0, 40, 40},
     "100 µm² / 40 µm",
     "100 µm² / 40 µm"},
    {"rectangle",
     R"(<annotation type="rectangle" color="green"><x1>0</x1><y1>0</y1><x2>40</x2><y2>20</y2>
        <measuretype>1</measuretype></annotation>)",
     R"(<annotation type="rectangle" color="green"><x1>1000</x1><y1>-2000</y1><x2>11000</x2>
        <y2>3000</y2><measuretype>1</measuretype></annotation>)",
     "AnnotateRectangle",
     "annoRectangleW",
     {20, 10},
     {0, 0, 40, 20},
     "30 µm",
     "30 µm"},
    {"circle",
     R"(<annotation type="circle" color="#0000ff"><x>10</x><y>20</y><radius>4</radius>
        <measuretype>3</measuretype></annotation>)",
     R"(<annotation type="circle" color="#0000ff"><x>3500</x><y>3000</y><radius>1000</radius>
        <measuretype>3</measuretype></annotation>)",
     "AnnotateCircle",
     "annoCircleW",
     {10, 20},
     {6, 16, 14, 24},
     "3.14 µm² / 1 µm",
     "3.14 µm² / 1 µm"},
    {"ruler",
     R"(<annotation type="linearmeasure"><x1>0</x1><y1>0</y1><x2>30</x2><y2>40</y2></annotation>)",
     R"(<annotation type="linearmeasure"><x1>1000</x1><y1>-2000</y1><x2>8500</x2><y2>8000</y2>
        </annotation>)",
     "AnnotateRuler",
     "annoRuler",
     {15, 20},
     {0, 0, 30, 40},
     "50 px",
     "12.5 µm"},
    {"pointer",
     R"(<annotation type="pointer"><x1>10</x1><y1>10</y1><x2>110</x2><y2>10</y2></annotation>)",
     R"(<annotation type="pointer"><x1>3500</x1><y1>500</y1><x2>28500</x2><y2>500</y2>
        </annotation>)",
     "AnnotatePointer",
     "annoPointer",
     {10, 10},
     {5, -30, 115, 50},
     "",
     ""},
    // Icons are placed in nanometres in both forms.
    {"pin",
     R"(<annotation type="pin"><x>3500</x><y>3000</y><icon>placeblue</icon></annotation>)",
     R"(<annotation type="pin"><x>3500</x><y>3000</y><icon></icon><stricon>iconplaceblue</stricon>
        </annotation>)",
     "AnnotatePin",
     "annoLocB",
     {10, 20},
     {0, 0, 0, 0},
     "",
     ""},
    {"counter",
     R"(<annotation type="counter" color="#0000ff"><x>3500</x><y>3000</y><icon>pinred</icon>
        </annotation>)",
     R"(<annotation type="counter" color="#0000ff"><x>3500</x><y>3000</y></annotation>)",
     "AnnotateCounter",
     "countRed",
     {10, 20},
     {0, 0, 0, 0},
     "",
     ""},
};

// Wraps an annotation in a view state of the wanted form. The pixel form states its scale
// outright, while the nanometre form states a lens from which the scale has to be worked out.
std::string ViewState(bool pixels, const char* annotation) {
  if (pixels) {
    return qvxFormat(
        "<qvxviewstate id=\"3\"><title>t</title><coordformat>pixels</coordformat>"
        "<scale>0.5</scale><x>12.5</x><y>-3.25</y><z>-200</z>%s</qvxviewstate>",
        annotation);
  }
  // Chosen to match the pixel form under kLens: x is (4125 - 1000) / 250 = 12.5 pixels, and the
  // scale is the transform's lens over this one, 20 / 40 = 0.5.
  return qvxFormat(
      "<qvxviewstate id=\"3\"><title>t</title><coordformat>nanometers</coordformat>"
      "<lens>40</lens><x>4125</x><y>-2800</y><z>-200</z>%s</qvxviewstate>",
      annotation);
}

// Parses as UTF-8 whatever the document declares, since the texts hold characters beyond ASCII,
// and puts the XML into the failure message.
std::unique_ptr<qvxAnnotationState> Read(const std::string& xml,
                                         const qvxAnnotationTransform& transform) {
  TiXmlDocument document;
  document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  EXPECT_FALSE(document.Error()) << document.ErrorDesc() << "\n" << xml;
  return std::make_unique<qvxAnnotationState>(*document.RootElement(), transform);
}

// Writes with a view angle of 0, which leaves the angle element out of the text.
std::string Print(const qvxAnnotationState& state) {
  TiXmlPrinter printer;
  state.WriteXml(0)->Accept(&printer);
  return printer.Str();
}

// Returns void because ASSERT_NE needs that to leave the function; it keeps the lines below from
// using a null annotation. Anchors are compared with a float tolerance, bounds and texts exactly.
void ExpectKind(const KindCase& kind, const qvxAnnotationState& state, const char* label) {
  ASSERT_NE(state.annotation, nullptr);
  const qvxAnnotation& a = *state.annotation;
  EXPECT_EQ(a.GetDisplayName(), kind.display_name);
  EXPECT_EQ(a.GetIconName(), kind.icon_name);
  EXPECT_FLOAT_EQ(a.GetAnchor().x, kind.anchor.x);
  EXPECT_FLOAT_EQ(a.GetAnchor().y, kind.anchor.y);
  EXPECT_EQ(a.GetBounds(), kind.bounds);
  EXPECT_EQ(a.GetLengthLabel(), label);
}

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

// Holds no state of its own and only hands the case to the test body.
class AnnotationKinds : public testing::TestWithParam<KindCase> {};

// Each form goes through read, check, write and read again, so a value that is read well but
// written badly fails in the second half.
TEST_P(AnnotationKinds, ReadInBothFormsAndSurviveWritingAndReadingAgain) {
  const KindCase& kind = GetParam();
  for (const bool pixels : {true, false}) {
    SCOPED_TRACE(pixels ? "pixel form" : "nanometre form");
    const qvxAnnotationTransform& transform = pixels ? kNoLens : kLens;
    const char* label = pixels ? kind.pixel_label : kind.nanometre_label;
    const auto state =
        Read(ViewState(pixels, pixels ? kind.pixel_xml : kind.nanometre_xml), transform);
    ExpectKind(kind, *state, label);
    EXPECT_FLOAT_EQ(state->scale, 0.5f);
    EXPECT_FLOAT_EQ(state->x, 12.5f);
    // The forms differ here because -3.25 pixels would be -2812.5 nm, which is no whole number.
    // The nanometre form holds -2800, and (-2800 + 2000) / 250 = -3.2.
    EXPECT_FLOAT_EQ(state->y, pixels ? -3.25f : -3.2f);
    EXPECT_EQ(state->z, -200);

    const std::string written = Print(*state);
    // The transform decides the form that is written, so the text has to match the form that was
    // read.
    EXPECT_NE(written.find(pixels ? "<coordformat>pixels<" : "<coordformat>nanometers<"),
              std::string::npos)
        << written;
    const auto again = Read(written, transform);
    ExpectKind(kind, *again, label);
    EXPECT_EQ(again->annotation->GetColour(), state->annotation->GetColour());
    EXPECT_EQ(again->annotation->GetMeasureType(), state->annotation->GetMeasureType());
    // Equal text also covers the elements that ExpectKind does not look at, and shows any drift
    // that its float tolerance would hide.
    EXPECT_EQ(Print(*again), written);
  }
}

// The name becomes part of the test's name, where GoogleTest takes only ASCII letters, digits and
// underscores, without duplicates. A new case needs a name that keeps to this.
INSTANTIATE_TEST_SUITE_P(Annotations, AnnotationKinds, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindCase>& test) {
                           return std::string(test.param.name);
                         });

// Puts markup characters, both kinds of quote and non-ASCII letters into attributes and elements,
// since each has to be escaped on writing and restored on reading.
TEST(AnnotationState, KeepsTextsOwnersAndFlagsThroughTheXml) {
  const std::string title = "He said \"<b>\" & 'Ünïcødé' — 日本";
  TiXmlElement element("qvxviewstate");
  element.SetAttribute("id", "7");
  element.SetAttribute("owner", "u<1>");
  element.SetAttribute("ownername", "Zoë");
  element.SetAttribute("avatar", "a&b.png");
  element.SetAttribute("ownerfriendlyname", "\"Z\"");
  // InsertEndChild stores a copy, so the local child may go out of scope after each call.
  const auto add = [&](const char* name, const std::string& text) {
    TiXmlElement child(name);
    child.InsertEndChild(TiXmlText(text));
    element.InsertEndChild(child);
  };
  add("title", title);
  add("details", "x < y > z");
  add("coordformat", "pixels");
  // Three spellings of a flag: "yes" and "2" have to read as true, "Off" as false despite its
  // capital.
  add("showtitle", "yes");
  add("showhistogram", "Off");
  add("showlineprofile", "2");
  TiXmlPrinter printer;
  element.Accept(&printer);

  // The first state is read straight from the built XML, the second from what the first would
  // write. They are taken by reference because the elements of a braced list are const and a
  // unique_ptr cannot be copied.
  for (const auto& state :
       {Read(printer.Str(), kNoLens), Read(Print(*Read(printer.Str(), kNoLens)), kNoLens)}) {
    EXPECT_EQ(state->id, "7");
    EXPECT_EQ(state->owner, "u<1>");
    EXPECT_EQ(state->owner_name, "Zoë");
    EXPECT_EQ(state->avatar, "a&b.png");
    EXPECT_EQ(state->owner_friendly_name, "\"Z\"");
    EXPECT_EQ(state->title, title);
    EXPECT_EQ(state->details, "x < y > z");
    EXPECT_TRUE(state->show_title);
    EXPECT_FALSE(state->show_histogram);
    EXPECT_TRUE(state->show_line_profile);
    EXPECT_EQ(state->annotation, nullptr);
  }
}

TEST(AnnotationState, ChoosesTheWrittenFormByTheLens) {
  // "Pixels" is not the pixel form; a record read in nanometres is written as pixels without a
  // lens, and an angle of 0 is not written.
  const auto state = Read(
      "<qvxviewstate><coordformat>Pixels</coordformat><lens>10</lens><x>3500</x><y>-2000</y>"
      "</qvxviewstate>",
      kNoLens);
  // Read as nanometres this is (3500 - 1000) / 250 = 10; taken as pixels it would have stayed
  // 3500.
  EXPECT_FLOAT_EQ(state->x, 10);
  const std::string written = Print(*state);
  EXPECT_NE(written.find("<coordformat>pixels</coordformat>"), std::string::npos);
  EXPECT_NE(written.find("<x>10.000000</x>"), std::string::npos);
  EXPECT_EQ(written.find("angle"), std::string::npos);
  // The record had no id, and the attribute is left out instead of being written empty.
  EXPECT_EQ(written.find("id="), std::string::npos);
  TiXmlPrinter printer;
  state->WriteXml(90)->Accept(&printer);
  EXPECT_NE(printer.Str().find("<angle>90.000000</angle>"), std::string::npos);
}

// A circle with nothing but an owner still reads as an annotation. Type names are matched with
// their case, so "Freehand" is as unknown as a missing type, and the view state itself is still
// read.
TEST(AnnotationState, AnnotationOwnerSurvivesAndUnknownKindsReadAsNone) {
  const auto owned = Read(ViewState(true, R"(<annotation type="circle" owner="Ann"/>)"), kNoLens);
  ASSERT_NE(owned->annotation, nullptr);
  EXPECT_NE(Print(*owned).find("owner=\"Ann\""), std::string::npos);
  for (const char* annotation : {R"(<annotation type="Freehand"/>)", "<annotation/>"}) {
    EXPECT_EQ(Read(ViewState(true, annotation), kNoLens)->annotation, nullptr) << annotation;
  }
}

// The first number is 2^32, which would wrap to 0 if it were cut to 32 bits. The second would fit
// an unsigned integer but lies beyond the signed limit of 2147483647, so coordinates have to be
// checked as signed.
TEST(AnnotationState, IntegersBeyond32BitsFail) {
  EXPECT_THROW(Read("<qvxviewstate><z>4294967296</z></qvxviewstate>", kNoLens), qvxException);
  EXPECT_THROW(
      Read(ViewState(false, R"(<annotation type="pin"><x>3000000000</x></annotation>)"), kLens),
      qvxException);
}

}  // namespace
