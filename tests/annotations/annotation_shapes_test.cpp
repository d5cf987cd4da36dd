// Geometry of the kinds beyond what the XML round trip shows: hit tests, creation by pointer
// events, measurements at their edges, icons and outlines.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include "annotations/annotation_factory.h"
#include "annotations/bitmap_annotation.h"
#include "annotations/circle_annotation.h"
#include "annotations/freehand_annotation.h"
#include "annotations/pointer_annotation.h"
#include "annotations/ruler_annotation.h"
#include "annotations/shape_geometry.h"

namespace {

// One nanometre per pixel about the origin, without a lens, so nanometre labels show the same
// numbers as the pixel coordinates.
constexpr qvxAnnotationTransform kUnit{{0, 0, 1, 1}, 0};

// Reads a lone annotation element. The last argument says that coordinates are in pixels; the
// circle test calls the factory itself with false to read nanometres.
std::unique_ptr<qvxAnnotation> Parse(const std::string& xml,
                                     const qvxAnnotationTransform& transform = kUnit) {
  TiXmlDocument document;
  document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  EXPECT_FALSE(document.Error()) << xml;
  return qvxCreateAnnotationFromXml(*document.RootElement(), transform, true);
}

std::string Print(const qvxAnnotation& annotation) {
  TiXmlPrinter printer;
  annotation.WriteXml()->Accept(&printer);
  return printer.Str();
}

// Builds a freehand element without a colour or a measure type, so a test that depends on either
// has to set it afterwards.
std::string Outline(bool closed, const char* points) {
  return std::string(R"(<annotation type="freehand"><closed>)") + (closed ? "1" : "0") +
         "</closed><pointlist>" + points + "</pointlist></annotation>";
}

// The first corner is not repeated at the end. The closing edge comes from the closed flag alone,
// which is why the same points measure 40 closed and 30 open.
constexpr char kSquare[] =
    "<point><x>0</x><y>0</y></point><point><x>10</x><y>0</y></point>"
    "<point><x>10</x><y>10</y></point><point><x>0</x><y>10</y></point>";

// A measurement that does not exist is -1, not 0: the area of an open line or of two points, and
// the length of a single point. A closed pair counts its edge of 5 there and back, hence 10.
TEST(Freehand, MeasuresOpenAndClosedOutlines) {
  const struct {
    bool closed;
    const char* points;
    double length;
    double area;
  } cases[] = {
      {true, kSquare, 40, 100},
      {false, kSquare, 30, -1},
      // Two vertices: a perimeter of both edges, no area.
      {true, "<point><x>0</x><y>0</y></point><point><x>3</x><y>4</y></point>", 10, -1},
      {true, "<point><x>1</x><y>1</y></point>", -1, -1},
  };
  for (const auto& c : cases) {
    const auto shape = Parse(Outline(c.closed, c.points));
    // Set to the opposite of what the next call must store, so a call that leaves it untouched
    // fails. It has to be stored even when the value is -1.
    bool is_area = true;
    EXPECT_DOUBLE_EQ(shape->GetMeasurementValue(kMeasureLength, is_area), c.length);
    EXPECT_FALSE(is_area);
    EXPECT_DOUBLE_EQ(shape->GetMeasurementValue(kMeasureArea, is_area), c.area);
    EXPECT_TRUE(is_area);
  }
}

// Type 1 shows the length, 2 the area and 3 both with the area first. An open outline drops the
// area part, so 3 leaves the length alone and 2 leaves nothing.
TEST(Freehand, LabelsByMeasureType) {
  const struct {
    bool closed;
    uint32_t measure_type;
    const char* label;
  } cases[] = {
      {true, 3, "100 nm² / 40 nm"},
      {true, 1, "40 nm"},
      {true, 2, "100 nm²"},
      {false, 0, ""},
      // An open line has no area to show.
      {false, 2, ""},
      {false, 3, "30 nm"},
  };
  for (const auto& c : cases) {
    const auto shape = Parse(Outline(c.closed, kSquare));
    shape->SetMeasureType(c.measure_type);
    EXPECT_EQ(shape->GetLengthLabel(), c.label) << c.closed << " " << c.measure_type;
  }
}

// The distance is taken from the last vertex kept and divided by the final argument, and it has to
// exceed 4. Refused points leave no trace, so each drag here is still measured from (0, 0).
TEST(Freehand, CreatedByDraggingAddsOnlyDistantPoints) {
  qvxFreehandAnnotation shape(kUnit, false);
  shape.BeginCreate({0, 0}, qvxColor(255, 0, 0, 8), true);
  EXPECT_FALSE(shape.IsPolylineMode());
  shape.DragCreate({3, 0}, true, 0, 1);  // closer than 4
  shape.DragCreate({4, 0}, true, 0, 1);  // exactly 4 is not enough
  EXPECT_EQ(shape.GetPointList().GetCount(), 1);
  shape.DragCreate({8, 0}, true, 0, 2);  // 8 / 2 is not beyond 4 either
  EXPECT_EQ(shape.GetPointList().GetCount(), 1);
  shape.DragCreate({9, 0}, true, 0, 2);
  // 9 / 2 = 4.5 is the first distance beyond the limit.
  EXPECT_EQ(shape.GetPointList().GetCount(), 2);
  shape.EndCreate();
  EXPECT_EQ(shape.GetColour(), qvxColor(255, 0, 0, 8));
}

// In this mode a move without the button shifts one pending vertex, and only a click fixes it,
// after which the next move adds another.
TEST(Freehand, CreatedByClicksMovesARubberBandVertex) {
  qvxFreehandAnnotation shape(kUnit, true);
  shape.BeginCreate({0, 0}, qvxColor(), false);
  EXPECT_TRUE(shape.IsPolylineMode());
  shape.DragCreate({5, 0}, false, 0, 1);   // the pending vertex
  shape.DragCreate({10, 0}, false, 0, 1);  // moves it
  // A click 4 units from the vertex before the rubber band fixes it.
  EXPECT_FALSE(shape.IsBeingCreated({0, 4}, 1));
  shape.DragCreate({10, 10}, false, 0, 1);
  // The start, the vertex fixed by the click and a new pending one. Without the click the move
  // would have shifted the old vertex and left two.
  EXPECT_EQ(shape.GetPointList().GetCount(), 3);
  shape.DragCreate({0, 10}, false, 0, 1);
  // Completing without a pending vertex drops the rubber band and moves the last fixed vertex.
  shape.Complete({0, 12});
  // The pending vertex is gone and the start remains, together with the fixed vertex that took the
  // completing point's height of 12.
  ASSERT_EQ(shape.GetPointList().GetCount(), 2);
  EXPECT_FLOAT_EQ(shape.GetPointList().GetLastPoint().y, 12);
}

// The corners run from the start along y first, then across, so the opposite corner is the third.
// The near comparison allows for the trigonometry they are computed with.
TEST(Rectangle, DraggedCornersFollowTheViewAngle) {
  qvxRectangleAnnotation rectangle(kUnit);
  rectangle.BeginCreate({0, 0}, qvxColor(), false);
  // A click without a drag does not end the creation of a rectangle, unlike the click that fixes a
  // freehand vertex.
  EXPECT_TRUE(rectangle.IsBeingCreated({}, 1));
  rectangle.DragCreate({10, 5}, true, 0, 1);
  const qvxPointF expected[] = {{0, 0}, {0, 5}, {10, 5}, {10, 0}};
  ASSERT_EQ(rectangle.GetPointList().GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(rectangle.GetPointList().GetPoint(i).x, expected[i].x, 1e-5);
    EXPECT_NEAR(rectangle.GetPointList().GetPoint(i).y, expected[i].y, 1e-5);
  }
  // The angle of the diagonal is taken in double precision: in single precision this corner
  // would come out at (-6.0375122e-08, 0.89999986).
  rectangle.DragCreate({1.7f, 0.9f}, true, 0, 1);
  // Compared exactly on purpose. The two values of y lie only about four units in the last place
  // apart, which EXPECT_FLOAT_EQ would let pass, and x is a rounding residue whose sign tells the
  // precisions apart.
  EXPECT_EQ(rectangle.GetPointList().GetPoint(1).x, 5.94671299e-08f);
  EXPECT_EQ(rectangle.GetPointList().GetPoint(1).y, 0.900000095f);
  // Read from corners and written back: a freehand outline marked as a rectangle, once.
  const auto read = Parse(
      R"(<annotation type="rectangle"><x1>0</x1><y1>0</y1><x2>10</x2><y2>5</y2></annotation>)");
  const std::string xml = Print(*read);
  EXPECT_NE(xml.find(R"(type="freehand" displayname="AnnotateRectangle")"), std::string::npos);
  EXPECT_NE(xml.find("<closed>1</closed>"), std::string::npos);
  const size_t special = xml.find("<specialtype>rectangle</specialtype>");
  EXPECT_NE(special, std::string::npos) << xml;
  // Searching on from just past the first hit shows that the marker is not written a second time.
  EXPECT_EQ(xml.find("<specialtype>", special + 1), std::string::npos) << xml;
}

// The bounds are tested before the shape. At a tolerance of 0.1 the growth is 0.6, which truncates
// to 0, so a flat line misses even a point lying right on it.
TEST(Annotation, HitTestGrowsTheBoundsBySixTolerancesTruncated) {
  const auto line = Parse(R"(<annotation type="linearmeasure"><x1>0</x1><y1>0</y1><x2>10</x2>
                             <y2>0</y2></annotation>)");
  // Bounds {0, 0, 10, 0} have no height: only growth lets a point in.
  EXPECT_FALSE(line->HitTest({5, 0}, {}, 0.1f));
  EXPECT_TRUE(line->HitTest({5, 0}, {}, 1));
  EXPECT_TRUE(line->HitTest({5, 2.4f}, {}, 1));  // within 3 of the segment, and of the bounds
  EXPECT_FALSE(line->HitTest({5, 3.6f}, {}, 1));
  EXPECT_TRUE(qvxIsNearSegment({5, 3}, {0, 0}, {10, 0}, 6));   // exactly at the reach
  // The last argument is a full width, so 6 reaches 3 to either side and just as far round the
  // ends: x = 13 is exactly 3 past the end and hits, 13.1 does not.
  EXPECT_TRUE(qvxIsNearSegment({13, 0}, {0, 0}, {10, 0}, 6));  // beyond the end, by distance
  EXPECT_FALSE(qvxIsNearSegment({13.1f, 0}, {0, 0}, {10, 0}, 6));
}

// Without a lens a ruler counts pixels; with one it uses the scale, and 5 pixels of 1000 nm each
// read "5 µm". A ruler of no length has an empty label, so nothing shows before the first drag.
TEST(Ruler, LabelsLengthsAndAlignments) {
  qvxRulerAnnotation ruler(kUnit);
  ruler.BeginCreate({0, 0}, qvxColor(), false);
  EXPECT_EQ(ruler.GetLengthLabel(), "");
  ruler.DragCreate({3, 4}, true, 0, 1);
  EXPECT_EQ(ruler.GetLengthLabel(), "5 px");
  const qvxAnnotationTransform calibrated{{0, 0, 1000, 1000}, 40};
  const auto measured = Parse(
      R"(<annotation type="linearmeasure"><x1>0</x1><y1>0</y1><x2>3</x2><y2>4</y2></annotation>)",
      calibrated);
  bool is_area = true;
  EXPECT_DOUBLE_EQ(measured->GetMeasurementValue(kMeasureLength, is_area), 5000);
  EXPECT_EQ(measured->GetLengthLabel(), "5 µm");

  const auto horizontal = Parse(
      R"(<annotation type="linearmeasure"><x1>0</x1><y1>0</y1><x2>10</x2><y2>0</y2></annotation>)");
  qvxPointF point;
  // Starts at a value that neither call may return, so an output left unwritten is noticed.
  uint32_t alignment = 7;
  horizontal->GetLabelPosition(0, false, point, alignment);
  // The label sits at the middle of the ruler, x = (0 + 10) / 2, and the flag alone turns the
  // alignment from 2 to 0.
  EXPECT_EQ(alignment, 2u);
  EXPECT_FLOAT_EQ(point.x, 5);
  horizontal->GetLabelPosition(0, true, point, alignment);
  EXPECT_EQ(alignment, 0u);
}

TEST(Ruler, RotatesBothEndsAboutTheMidpointRoundingOnce) {
  const qvxPointF start{0.3f, 1234.7f};
  const qvxPointF end{5678.9f, -12.3f};
  // Has to repeat the ruler's own steps: the centre is rounded to float before anything is turned
  // about it, and a centre kept in double would move the expected ends.
  const qvxPointF centre{static_cast<float>((start.x + end.x) * 0.5),
                         static_cast<float>((start.y + end.y) * 0.5)};
  // Angles at which rounding the turned offset to float before adding the centre would move
  // an end by one unit in the last place.
  for (const float angle : {33.0f, 17.5f, 90.0f}) {
    SCOPED_TRACE(angle);
    // A new ruler for each angle, because Rotate changes the ends and the rounding of one turn
    // would carry over into the next.
    qvxRulerAnnotation ruler(kUnit);
    ruler.BeginCreate(start, qvxColor(), false);
    ruler.DragCreate(end, true, 0, 1);
    ruler.Rotate(angle);
    const double theta = angle * std::numbers::pi / 180.0;
    // Everything up to the added centre stays in double, and the cast comes last. That single
    // rounding is what the test checks.
    const auto turned = [&](qvxPointF p) {
      const double x = static_cast<double>(p.x) - centre.x;
      const double y = static_cast<double>(p.y) - centre.y;
      return qvxPointF{static_cast<float>(x * std::cos(theta) - y * std::sin(theta) + centre.x),
                       static_cast<float>(x * std::sin(theta) + y * std::cos(theta) + centre.y)};
    };
    // Exact comparison, since the error looked for is one unit in the last place and
    // EXPECT_FLOAT_EQ accepts four.
    EXPECT_EQ(ruler.GetStart().x, turned(start).x);
    EXPECT_EQ(ruler.GetStart().y, turned(start).y);
    EXPECT_EQ(ruler.GetEnd().x, turned(end).x);
    EXPECT_EQ(ruler.GetEnd().y, turned(end).y);
  }
}

// A tail dropped too near the tip is pushed out along the direction of the drag: 3 away becomes 7
// away, at (17, 10). A drag of 20 is kept as it is, and a drag onto the tip, which has no
// direction, gives the diagonal (15, 15).
TEST(Pointer, CreationKeepsTheTailAwayFromTheTip) {
  const struct {
    qvxPointF drag;
    qvxPointF tail;
  } cases[] = {{{10, 10}, {15, 15}}, {{13, 10}, {17, 10}}, {{30, 10}, {30, 10}}};
  for (const auto& c : cases) {
    qvxPointerAnnotation pointer(kUnit);
    pointer.BeginCreate({10, 10}, qvxColor(), false);
    EXPECT_FLOAT_EQ(pointer.GetTail().x, 15);
    pointer.DragCreate(c.drag, true, 0, 1);
    EXPECT_NEAR(pointer.GetTail().x, c.tail.x, 1e-5);
    EXPECT_NEAR(pointer.GetTail().y, c.tail.y, 1e-5);
  }
}

// The shaft reaches 5 to either side of the line. A point at 10.9 is 5.9 from its edge and hits;
// one at 25 is well inside the bounds, which go to 40, and still misses, so the outline decides
// and not the box.
TEST(Pointer, OutlineBoundsAndHits) {
  const auto pointer = Parse(
      R"(<annotation type="pointer"><x1>0</x1><y1>0</y1><x2>100</x2><y2>0</y2></annotation>)");
  EXPECT_EQ(pointer->GetBounds(), (qvxRect{-5, -40, 105, 40}));
  const auto& arrow = static_cast<const qvxPointerAnnotation&>(*pointer);
  EXPECT_EQ(arrow.BuildOutline().size(), 636u);
  EXPECT_TRUE(pointer->HitTest({50, 5}, {}, 1));      // on the shaft's edge
  EXPECT_TRUE(pointer->HitTest({50, 10.9f}, {}, 1));  // within 6 of it
  EXPECT_FALSE(pointer->HitTest({50, 25}, {}, 1));
  // A collapsed arrow still has its full outline.
  qvxPointerAnnotation collapsed(kUnit);
  // The number of points does not depend on the length, so code that draws the outline meets the
  // same count for an arrow of no length.
  EXPECT_EQ(collapsed.BuildOutline().size(), 636u);

  qvxPointerAnnotation turned(kUnit);
  turned.BeginCreate({0, 0}, qvxColor(), false);
  turned.DragCreate({10, 0}, true, 0, 1);
  turned.Rotate(90);
  // The arrow turns about its tip, not about its middle as a ruler does: (10, 0) goes to (0, 10),
  // where a turn about the middle would give (5, 5). Positive angles lead from x towards y.
  EXPECT_NEAR(turned.GetTail().x, 0, 1e-5);
  EXPECT_NEAR(turned.GetTail().y, 10, 1e-5);
}

// With scales of 2 and 4 a circle is measured by their mean, 3: the radius of 5 becomes 15 and the
// area 225 pi. Bounds stay in pixels and ignore the scales.
TEST(Circle, MeasuresHitsAndOutlines) {
  const qvxAnnotationTransform scaled{{0, 0, 2, 4}, 0};
  const auto circle = Parse(
      R"(<annotation type="circle"><x>10</x><y>20</y><radius>5</radius></annotation>)", scaled);
  EXPECT_EQ(circle->GetBounds(), (qvxRect{5, 15, 15, 25}));
  bool is_area = false;
  EXPECT_DOUBLE_EQ(circle->GetMeasurementValue(kMeasureLength, is_area), 15.0);
  EXPECT_DOUBLE_EQ(circle->GetMeasurementValue(kMeasureArea, is_area), 225 * std::numbers::pi);
  EXPECT_TRUE(circle->Contains({10, 24.9f}));
  // The edge itself is outside: (10, 25) lies exactly 5 from the centre. The hit test below it
  // takes an edge point because of its small tolerance.
  EXPECT_FALSE(circle->Contains({10, 25}));
  EXPECT_TRUE(circle->HitTestShape({15, 20}, 0.01f));
  const qvxPointList& outline = circle->GetOutline();
  // One point per degree, starting at angle 0 to the right of the centre. The count is asserted
  // because the next line reads a point.
  ASSERT_EQ(outline.GetCount(), 360);
  EXPECT_FLOAT_EQ(outline.GetPoint(0).x, 15);
  qvxPointF label;
  uint32_t alignment = 9;
  circle->GetLabelPosition(0, true, label, alignment);
  // The label is placed on the circle at 135 degrees.
  EXPECT_NEAR(label.x, 10 + 5 * std::cos(0.75 * std::numbers::pi), 1e-5);
  EXPECT_EQ(alignment, 0u);

  // Nanometres: the radius is divided by the mean scale and multiplied back when written.
  const qvxAnnotationTransform calibrated{{0, 0, 2, 4}, 20};
  TiXmlDocument document;
  document.Parse(R"(<annotation type="circle"><radius>30</radius></annotation>)");
  const auto read = qvxCreateAnnotationFromXml(*document.RootElement(), calibrated, false);
  // 30 nm over the mean scale of 3 gives 10 pixels, and writing multiplies by 3 again, which has
  // to give back 30.
  EXPECT_FLOAT_EQ(static_cast<const qvxCircleAnnotation&>(*read).GetRadius(), 10);
  EXPECT_NE(Print(*read).find("<radius>30</radius>"), std::string::npos);
  EXPECT_EQ(read->GetOutline().GetCount(), 360);
  qvxCircleAnnotation empty(kUnit);
  // A radius of 0 yields neither an outline nor a label, so callers have to accept an empty list.
  EXPECT_EQ(empty.GetOutline().GetCount(), 0);
  EXPECT_EQ(empty.GetLengthLabel(), "");
}

// The cached outline and bounds have to follow the new centre and radius, so they are checked
// along with them.
TEST(Circle, ChangedTransformMovesTheCentreAndScalesTheRadius) {
  const qvxAnnotationTransform frame{{100, 200, 2, 4}, 0};
  auto circle = Parse(
      R"(<annotation type="circle"><x>10.25</x><y>20</y><radius>6</radius></annotation>)", frame);
  // Into a frame of mean scale 2 from one of 3, shifted by (5, -7): the centre lies at
  // (120.5 -> 121, 280) nanometres.
  circle->ChangeTransform({{0, 0, 1, 3}, 0}, {5, -7});
  const auto& changed = static_cast<const qvxCircleAnnotation&>(*circle);
  // The shift is in nanometres and is added before the division: (121 + 5) / 1 = 126 and (280 - 7)
  // / 3 = 91. The radius goes by the mean scales, 6 * 3 / 2 = 9.
  EXPECT_FLOAT_EQ(changed.GetAnchor().x, 126);
  EXPECT_FLOAT_EQ(changed.GetAnchor().y, 91);
  EXPECT_FLOAT_EQ(changed.GetRadius(), 9);
  EXPECT_FLOAT_EQ(circle->GetOutline().GetPoint(0).x, 135);
  EXPECT_EQ(circle->GetBounds(), (qvxRect{117, 82, 135, 100}));
  // The annotation keeps its own frame.
  EXPECT_EQ(circle->GetPhysicalAnchor(), (qvxPoint{352, 564}));
}

// The fractions are picked so that rounding shows. The second vertex becomes (121 + 3 - 10) / 4 =
// 28.5, where the unrounded 120.5 would give 28.375, and the last one checks that halves below
// zero go away from it.
TEST(Freehand, ChangedTransformRemapsEveryVertexRoundingNanometresOnce) {
  const qvxAnnotationTransform frame{{100, 200, 2, 4}, 0};
  auto shape = Parse(Outline(false,
                             "<point><x>0</x><y>0</y></point><point><x>10.25</x><y>1</y></point>"
                             "<point><x>-0.75</x><y>2.5</y></point>"
                             "<point><x>-50.25</x><y>0</y></point>"),
                     frame);
  shape->ChangeTransform({{10, -20, 4, 0.5f}, 0}, {3, 1});
  // Nanometres (100, 200), (120.5 -> 121, 204), (98.5 -> 99, 210) and (-0.5 -> -1, 200).
  const qvxPointF expected[] = {{23.25f, 442}, {28.5f, 450}, {23, 462}, {-2, 442}};
  const qvxPointList& points = shape->GetPointList();
  ASSERT_EQ(points.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(points.GetPoint(i).x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(points.GetPoint(i).y, expected[i].y) << i;
  }
  // Bounds are whole pixels rounded outwards, so the right edge at 28.5 becomes 29.
  EXPECT_EQ(shape->GetBounds(), (qvxRect{-2, 442, 29, 462}));
}

// The labels are text keys chosen by kind and by the closed flag. An open outline still names an
// area, although measuring it gives -1.
TEST(Annotation, DetailsLabelsNameTheMeasurementOfEachShape) {
  const struct {
    const char* xml;
    const char* length;
    const char* area;
  } cases[] = {
      {R"(<annotation type="circle"><radius>5</radius></annotation>)",
       "[AnnotationDetailsShowRadius]", "[AnnotationDetailsShowArea]"},
      {"<annotation type=\"freehand\"><closed>1</closed></annotation>",
       "[AnnotationDetailsShowPerimeter]", "[AnnotationDetailsShowArea]"},
      {"<annotation type=\"freehand\"><closed>0</closed></annotation>",
       "[AnnotationDetailsShowLength]", "[AnnotationDetailsShowArea]"},
      {R"(<annotation type="rectangle"/>)", "[AnnotationDetailsShowPerimeter]",
       "[AnnotationDetailsShowArea]"},
      // Kinds without a label of their own keep the empty one.
      {R"(<annotation type="linearmeasure"/>)", "", ""},
  };
  for (const auto& c : cases) {
    const auto annotation = Parse(c.xml);
    EXPECT_EQ(annotation->GetDetailsLabel(kMeasureLength), c.length) << c.xml;
    EXPECT_EQ(annotation->GetDetailsLabel(kMeasureArea), c.area) << c.xml;
    // Only a single measurement has a label. The combined type 3, which the length label accepts,
    // gets none here.
    for (const uint32_t other : {0u, 3u, 4u}) {
      EXPECT_EQ(annotation->GetDetailsLabel(other), "") << c.xml << " " << other;
    }
  }
}

// The scales are 0.5 and 1.5, so odd pixels land on halves: 100 + 1 * 0.5 = 100.5 goes to 101 and
// -50 + 1 * 1.5 = -48.5 to -49. Rounding halves upwards would give -48 and fail.
TEST(Annotation, PhysicalAnchorRoundsHalfAwayFromZero) {
  const qvxAnnotationTransform frame{{100, -50, 0.5f, 1.5f}, 0};
  const struct {
    qvxPointF anchor;
    qvxPoint physical;
  } cases[] = {
      {{0, 0}, {100, -50}},
      {{2, 2}, {101, -47}},
      // 100.5 and -48.5.
      {{1, 1}, {101, -49}},
      // -0.5 and -51.5.
      {{-201, -1}, {-1, -52}},
  };
  for (const auto& c : cases) {
    qvxCircleAnnotation circle(frame);
    circle.BeginCreate(c.anchor, qvxColor(), false);
    EXPECT_EQ(circle.GetPhysicalAnchor(), c.physical) << c.anchor.x << " " << c.anchor.y;
  }
  // A freehand outline is anchored at the centre of its points' bounds, (1.5, 3).
  const auto shape =
      Parse(Outline(true, "<point><x>0</x><y>0</y></point><point><x>3</x><y>6</y></point>"), frame);
  // The centre (1.5, 3) gives 100.75 and -45.5, hence 101 and -46.
  EXPECT_EQ(shape->GetPhysicalAnchor(), (qvxPoint{101, -46}));
}

// The area comes from the whole-pixel bounds, not from the shape: the circle of radius 5 gives 10
// * 10, and the line to (3.5, 7) gives 4 * 7 because its right edge is rounded outwards.
TEST(Annotation, BoundsAreaIsTakenInSixtyFourBits) {
  const struct {
    std::string xml;
    int64_t area;
  } cases[] = {
      {R"(<annotation type="circle"><x>10</x><y>20</y><radius>5</radius></annotation>)", 100},
      // A point: its bounds are one pixel each way.
      {R"(<annotation type="circle"><x>2.5</x><y>2.5</y></annotation>)", 1},
      {Outline(false, "<point><x>0</x><y>0</y></point><point><x>10</x><y>0</y></point>"), 0},
      {Outline(false, "<point><x>0</x><y>0</y></point><point><x>3.5</x><y>7</y></point>"), 28},
      // A width of 2^31, one beyond what 32 bits hold.
      {Outline(true,
               "<point><x>-1073741824</x><y>0</y></point>"
               "<point><x>1073741824</x><y>3</y></point>"),
       int64_t{3} << 31},
      // No points: inverted bounds that cover nothing.
      {Outline(true, ""), 0},
      // Bounds saturated at both ends of 32 bits: a product beyond 63 bits saturates too.
      {R"(<annotation type="circle"><x>0</x><y>0</y><radius>1e30</radius></annotation>)",
       std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.xml)->GetBoundsArea(), c.area) << c.xml;
}

// Starts from red so that a writer repeating the text it had read is caught. The fourth component
// does not appear in the text, and reading it back gives 8.
TEST(Annotation, TheColourSetIsTheColourWritten) {
  for (const char* type : {"circle", "freehand", "linearmeasure", "pointer"}) {
    auto annotation = Parse(std::string(R"(<annotation type=")") + type + R"(" color="red"/>)");
    annotation->SetColour(qvxColor(255, 0, 171, 8));
    EXPECT_EQ(annotation->GetColour(), qvxColor(255, 0, 171, 8)) << type;
    const std::string xml = Print(*annotation);
    EXPECT_NE(xml.find(R"(color="#ff00ab")"), std::string::npos) << xml;
    EXPECT_EQ(Parse(xml)->GetColour(), qvxColor(255, 0, 171, 8)) << xml;
  }
}

// Boxes are relative to the anchor and lie above it: a pin's box starts at the anchor, while the
// place marker's is centred on it, and the alignment differs to match. A leading "icon" is dropped
// from a name whatever its case, but the rest has to match exactly, so "Pinred" falls back to
// index 0.
TEST(Icons, BoxesCellsAndResourcesByIconName) {
  const struct {
    const char* icon_xml;
    int32_t index;
    const char* resource;
    qvxRect pin_box;
    int32_t pin_alignment;
  } cases[] = {
      {"<icon>pinred</icon>", 0, "annoPinR", {0, -24, 24, 0}, 2},
      {"<icon></icon><stricon>iconplaceblue</stricon>", 8, "annoLocB", {-12, -24, 12, 0}, 4},
      {"<icon>ICONpingreen</icon>", 1, "annoPinG", {0, -24, 24, 0}, 2},
      {"<icon>Pinred</icon>", 0, "annoPinR", {0, -24, 24, 0}, 2},  // names are exact
  };
  for (const auto& c : cases) {
    const auto pin =
        Parse(std::string(R"(<annotation type="pin">)") + c.icon_xml + "</annotation>");
    const auto& bitmap = static_cast<const qvxBitmapAnnotation&>(*pin);
    EXPECT_EQ(bitmap.GetIconIndex(), c.index) << c.icon_xml;
    EXPECT_EQ(bitmap.GetIconName(), c.resource);
    EXPECT_EQ(bitmap.GetIconBox(), c.pin_box);
    EXPECT_EQ(bitmap.GetAlignment(), c.pin_alignment);
    EXPECT_TRUE(bitmap.IsIcon());
    EXPECT_FALSE(bitmap.IsShape());
  }
  const auto unknown = Parse(R"(<annotation type="pin"><icon>Pinred</icon></annotation>)");
  // An unknown name is drawn as icon 0 but written back as it was read, so a record with a foreign
  // icon keeps it.
  EXPECT_NE(Print(*unknown).find("<stricon>iconPinred</stricon>"), std::string::npos);
  EXPECT_EQ(static_cast<const qvxBitmapAnnotation&>(*unknown).GetAtlasCell(),
            (qvxRectF{0, 0.1875f, 0.09375f, 0.28125f}));
}

// A counter ignores the icon in its XML, here pinred, and picks its selected icon by colour. The
// icon name stays "countRed" for each colour.
TEST(Icons, CounterIconFollowsTheColourAndPinsHitNearTheAnchor) {
  // Kept as stored files have it: the packed value 0xff0000 is blue, which gets the red icon.
  const struct {
    const char* colour;
    const char* icon;
    int32_t alignment;
  } cases[] = {{"#0000ff", "redcount2", 8}, {"#ff0000", "bluecount2", 8}, {"", "bluecount2", 8}};
  for (const auto& c : cases) {
    const auto counter = Parse(std::string(R"(<annotation type="counter" color=")") + c.colour +
                               R"("><icon>pinred</icon></annotation>)");
    const auto& bitmap = static_cast<const qvxBitmapAnnotation&>(*counter);
    EXPECT_EQ(bitmap.GetSelectedIconName(), c.icon) << c.colour;
    EXPECT_EQ(bitmap.GetIconName(), "countRed");
    // Centred on the anchor, unlike the boxes of pins.
    EXPECT_EQ(bitmap.GetIconBox(), (qvxRect{-12, -12, 12, 12}));
  }
  qvxPinAnnotation pin(kUnit);
  pin.BeginCreate({100, 100}, qvxColor(255, 0, 0, 8), false);
  // A pin does not take the colour it is created with and stays white.
  EXPECT_EQ(pin.GetColour(), qvxColor(255, 255, 255, 8));
  // The reach about the anchor is 50 pixels with the limit left out: 49.9 hits and 50 does not,
  // even at zero tolerance.
  EXPECT_TRUE(pin.HitTestShape({149.9f, 100}, 0));
  EXPECT_FALSE(pin.HitTestShape({150, 100}, 0));
  // The icon box sits at the icon's screen position, which is (0, 0).
  EXPECT_TRUE(pin.HitTest({}, {1, -1}, 0));
  // The image point is far from the anchor at (100, 100), so the box alone decides. Its lower
  // edge, y = 0, is not part of it.
  EXPECT_FALSE(pin.HitTest({}, {1, 0}, 0));
}

// Writing cuts the fraction off where GetPhysicalAnchor rounds: 10.9 is written as 10 and not 11,
// and -10.9 as -10, which also rules out rounding down.
TEST(Annotation, WrittenNanometresTruncateTowardZero) {
  const qvxAnnotationTransform calibrated{{0, 0, 1, 1}, 20};
  const struct {
    const char* type;
    const char* xml;
    const char* expected;
  } cases[] = {
      {"pin", R"(<annotation type="pin"/>)", "<x>10</x>"},
      {"linearmeasure", R"(<annotation type="linearmeasure"/>)", "<x1>10</x1>"},
      {"circle", R"(<annotation type="circle"/>)", "<x>10</x>"},
  };
  for (const auto& c : cases) {
    for (const float offset : {10.9f, -10.9f}) {
      auto annotation = Parse(c.xml, calibrated);
      annotation->Translate({offset, 0});
      std::string expected = c.expected;
      // Puts the sign right after the opening tag, turning "<x>10</x>" into "<x>-10</x>", so one
      // expected text serves both directions.
      if (offset < 0) expected.insert(expected.find('>') + 1, "-");
      EXPECT_NE(Print(*annotation).find(expected), std::string::npos)
          << c.type << " " << offset << "\n"
          << Print(*annotation);
    }
  }
}

}  // namespace
