/*
 * Keeps a line or closed region as a list of vertices, and builds rectangles as closed regions of
 * four vertices. There are two ways to draw: with the button down, DragCreate adds vertices along
 * the path; with it up, the last vertex follows the pointer until IsBeingCreated marks that a new
 * one is due. The flag new_vertex_pending_ links those calls with BeginCreate and Complete, so
 * their order matters. Rectangles replace the creation steps and rebuild all four corners on each
 * move. Label, measurements and hit test work from the vertex list for both.
 */
#include "annotations/freehand_annotation.h"

#include <tinyxml.h>

#include <cmath>
#include <numbers>

#include "annotations/shape_geometry.h"
#include "foundation/measurement.h"
#include "foundation/variant.h"
#include "foundation/xml.h"

namespace {

// Pointer moves shorter than this many screen units add no vertex.
constexpr double kVertexSpacing = 4.0;
constexpr char kRectangleText[] = "rectangle";

// The squares are formed in double precision, so large coordinate differences don't overflow or
// lose as many digits as in float.
double Distance(qvxPointF a, qvxPointF b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

}  // namespace

qvxFreehandAnnotation::qvxFreehandAnnotation(const qvxAnnotationTransform& transform, bool closed)
    : qvxFreehandAnnotation(transform, closed, SpecialType::kNone) {}

qvxFreehandAnnotation::qvxFreehandAnnotation(const qvxAnnotationTransform& transform, bool closed,
                                             SpecialType special_type)
    : qvxAnnotation(transform), closed_(closed), special_type_(special_type) {}

qvxFreehandAnnotation::qvxFreehandAnnotation(const TiXmlElement& element,
                                             const qvxAnnotationTransform& transform, bool pixels)
    : qvxAnnotation(transform) {
  ReadXmlAttributes(element);
  closed_ = qvxXmlGetElementValue(&element, "closed").ToBool();
  measure_type_ = static_cast<uint32_t>(qvxXmlGetElementValue(&element, "measuretype").ToInt());
  const TiXmlElement* special = element.FirstChildElement("specialtype");
  if (special && qvxXmlGetElementValue(special, "").ToString() == kRectangleText) {
    special_type_ = SpecialType::kRectangle;
  }
  const TiXmlElement* list = element.FirstChildElement("pointlist");
  // Without a point list the annotation stays empty; the methods that need vertices check the
  // count.
  if (!list) return;
  for (const TiXmlElement* point = list->FirstChildElement("point"); point;
       point = point->NextSiblingElement("point")) {
    points_.AddPoint({ReadX(*point, "x", pixels), ReadY(*point, "y", pixels)});
  }
}

bool qvxFreehandAnnotation::Contains(qvxPointF point) const { return points_.Contains(point); }

// This is the middle of the bounding box, not the centre of mass, so for a bent shape it can lie
// outside the shape.
qvxPointF qvxFreehandAnnotation::GetAnchor() const {
  const qvxRectF b = points_.GetBounds();
  return {static_cast<float>((b.left + b.right) * 0.5),
          static_cast<float>((b.top + b.bottom) * 0.5)};
}

// Rounds outwards so that the integer box covers each vertex.
qvxRect qvxFreehandAnnotation::GetBounds() const {
  const qvxRectF b = points_.GetBounds();
  return {qvxRound(std::floor(b.left)), qvxRound(std::floor(b.top)), qvxRound(std::ceil(b.right)),
          qvxRound(std::ceil(b.bottom))};
}

// measure_type_ is a set of bits, so both values can appear, area first: "area / length". With
// both bits set on an open line only the length is shown, and with fewer than two points the label
// is empty.
std::string qvxFreehandAnnotation::GetLengthLabel() const {
  if (points_.GetCount() < 2) return {};
  std::string text;
  bool is_area = false;
  // An open line has no area; its label shows none rather than the marker value -1.
  if ((measure_type_ & kMeasureArea) && points_.GetCount() > 2) {
    const double area = GetMeasurementValue(kMeasureArea, is_area);
    if (area >= 0) text = qvxFormatArea(area);
  }
  if (measure_type_ & kMeasureLength) {
    if (!text.empty()) text += " / ";
    const double length = GetMeasurementValue(kMeasureLength, is_area);
    text += qvxFormatLength(qvxTruncateToInt64(length), "");
  }
  return text;
}

// Changes state as well as answering. The last vertex is still following the pointer, so the
// distance is taken from the one before it. At scale 2 a distance of 8 gives 4 and marks a new
// vertex as due, while 7 gives 3.5 and doesn't. The answer is false in each case.
bool qvxFreehandAnnotation::IsBeingCreated(qvxPointF point, float scale) {
  dragging_ = false;
  const int32_t count = points_.GetCount();
  if (count >= 2 && Distance(points_.GetPoint(count - 2), point) / scale >= kVertexSpacing) {
    new_vertex_pending_ = true;
  }
  return false;
}

// Ends the drawing at the given point. When no vertex is due, the last one is dropped before the
// new last one is moved: A, B, C, D becomes A, B, point. When one is due, D was already settled as
// the moving end and is simply replaced: A, B, C, point. Fewer than three vertices are left as
// they are.
void qvxFreehandAnnotation::Complete(qvxPointF point) {
  if (points_.GetCount() < 3) return;
  if (!new_vertex_pending_) points_.RemoveLastPoint();
  points_.SetPoint(points_.GetCount() - 1, point);
  Changed();
}

bool qvxFreehandAnnotation::IsPolylineMode() const {
  return special_type_ == SpecialType::kNone && polyline_mode_;
}

void qvxFreehandAnnotation::BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) {
  polyline_mode_ = !drag_mode;
  dragging_ = drag_mode;
  qvxAnnotation::BeginCreate(point, colour, drag_mode);
  points_.AddPoint(point);
  // The first vertex must stay where it was placed, so the next move has to add a second one
  // instead of dragging the first.
  if (polyline_mode_) new_vertex_pending_ = true;
  Changed();
}

void qvxFreehandAnnotation::DragCreate(qvxPointF point, bool button_down, float /*view_angle*/,
                                       float scale) {
  // Moves that arrive when nothing is being created must not alter a finished shape.
  if (!being_created_) return;
  if (points_.IsEmpty()) {
    points_.AddPoint(point);
    Changed();
    return;
  }
  if (button_down) {
    const double distance = Distance(points_.GetLastPoint(), point);
    // Dividing by the scale makes the spacing the same on the screen at each zoom. A closed shape
    // takes its second and third vertices however short the move, since it needs three to have an
    // area.
    if (distance / scale > kVertexSpacing || (closed_ && points_.GetCount() < 3)) {
      dragging_ = true;
      points_.AddPoint(point);
      Changed();
    }
    return;
  }
  // With the button up, the first move after a vertex falls due adds the moving end, and later
  // moves only shift it. Clearing the flag is what stops each move from adding a vertex.
  if (new_vertex_pending_) {
    points_.AddPoint(point);
    new_vertex_pending_ = false;
  } else {
    points_.SetPoint(points_.GetCount() - 1, point);
  }
  Changed();
}

void qvxFreehandAnnotation::Rotate(float angle) {
  points_.Rotate(angle);
  Changed();
}

void qvxFreehandAnnotation::Translate(qvxPointF offset) {
  points_.Translate(offset);
  Changed();
}

std::string qvxFreehandAnnotation::GetDisplayName() const {
  // The rectangle test comes first because rectangles are closed too and would otherwise get the
  // freehand name.
  if (special_type_ == SpecialType::kRectangle) return "AnnotateRectangle";
  return closed_ ? "AnnotateFreehand" : "AnnotateFreehandLine";
}

std::string qvxFreehandAnnotation::GetIconName() const {
  if (special_type_ == SpecialType::kRectangle) return "annoRectangleW";
  return closed_ ? "annoFreehandW" : "annoFreehandLineW";
}

// Starts from the corner of the bounds with the largest y, on the right or, when flipped, on the
// left, and turns it about the centre by the view angle. For bounds 0, 0, 10, 4 the corner (10, 4)
// is (5, 2) from the centre; at 90 degrees that becomes (-2, 5), so the search starts from (3, 7).
// NearestPoint then moves the label from there to the shape.
void qvxFreehandAnnotation::GetLabelPosition(float angle, bool flip, qvxPointF& point,
                                             uint32_t& alignment) const {
  alignment = 0;
  const qvxRectF b = points_.GetBounds();
  const double cx = (static_cast<double>(b.left) + b.right) * 0.5;
  const double cy = (static_cast<double>(b.top) + b.bottom) * 0.5;
  const double x = (flip ? b.left : b.right) - cx;
  const double y = b.bottom - cy;
  const double theta = angle * std::numbers::pi / 180.0;
  const qvxPointF corner{static_cast<float>(x * std::cos(theta) - y * std::sin(theta) + cx),
                         static_cast<float>(x * std::sin(theta) + y * std::cos(theta) + cy)};
  float distance = 0;
  points_.NearestPoint(corner, point, distance);
}

// Sums edges between vertices converted to physical units. Physical points (0, 0), (4, 0), (4, 3)
// give cross products 0, 12 and 0, so the area is 6, and the closed length is 4 + 3 + 5 = 12.
// Kinds other than length and area, shapes with too few points, and the area of an open line give
// -1.
double qvxFreehandAnnotation::GetMeasurementValue(uint32_t kind, bool& is_area) const {
  if (kind != kMeasureLength && kind != kMeasureArea) return -1.0;
  is_area = kind == kMeasureArea;
  const int32_t count = points_.GetCount();
  if (kind == kMeasureArea && (!closed_ || count < 3)) return -1.0;
  if (count < 2) return -1.0;
  double area = 0;
  double length = 0;
  const auto add_edge = [&](qvxPointF from, qvxPointF to) {
    const qvxPoint a = ToPhysical(from);
    const qvxPoint b = ToPhysical(to);
    // The casts come before the products and differences, which could overflow 32-bit integers.
    area += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    length += std::sqrt(dx * dx + dy * dy);
  };
  for (int32_t i = 1; i < count; ++i) add_edge(points_.GetPoint(i - 1), points_.GetPoint(i));
  // The list doesn't repeat its first vertex, so a closed shape needs this last edge for both its
  // perimeter and its area.
  if (closed_) add_edge(points_.GetLastPoint(), points_.GetPoint(0));
  // The sign of the sum depends on the drawing direction, so it is dropped.
  return kind == kMeasureArea ? std::fabs(area * 0.5) : length;
}

std::unique_ptr<TiXmlElement> qvxFreehandAnnotation::WriteXml() const {
  std::unique_ptr<TiXmlElement> element = WriteXmlElement();
  qvxXmlAddElement(*element, "measuretype", qvxVariant(measure_type_));
  qvxXmlAddElement(*element, "closed", qvxVariant(closed_ ? 1 : 0));
  // InsertEndChild stores a copy, so each point must be complete before it goes into the list, and
  // the list before it goes into the element; later changes to these locals would not be saved.
  TiXmlElement list("pointlist");
  for (const qvxPointF& p : points_.GetPoints()) {
    TiXmlElement point("point");
    WriteX(point, "x", p.x);
    WriteY(point, "y", p.y);
    list.InsertEndChild(point);
  }
  element->InsertEndChild(list);
  if (special_type_ == SpecialType::kRectangle) {
    qvxXmlAddElement(*element, "specialtype", qvxVariant(kRectangleText));
  }
  return element;
}

std::string qvxFreehandAnnotation::GetDetailsLabel(uint32_t kind) const {
  if (kind == kMeasureArea) return "[AnnotationDetailsShowArea]";
  if (kind == kMeasureLength) {
    return closed_ ? "[AnnotationDetailsShowPerimeter]" : "[AnnotationDetailsShowLength]";
  }
  return {};
}

bool qvxFreehandAnnotation::HitTestShape(qvxPointF point, float tolerance) const {
  return qvxIsNearPolyline(point, points_.GetPoints(), tolerance, closed_);
}

void qvxFreehandAnnotation::ChangeTransform(const qvxAnnotationTransform& transform,
                                            qvxPoint shift) {
  // Vertices are replaced in place, so their count and order, and with them the edges, stay the
  // same.
  for (int32_t i = 0; i < points_.GetCount(); ++i) {
    points_.SetPoint(i, Remap(points_.GetPoint(i), transform, shift));
  }
  Changed();
}

qvxRectangleAnnotation::qvxRectangleAnnotation(const qvxAnnotationTransform& transform)
    : qvxFreehandAnnotation(transform, true, SpecialType::kRectangle) {}

// Builds on the plain constructor, since the file gives two opposite corners and not a point list.
// Corners (0, 0) and (4, 3) become (0, 0), (4, 0), (4, 3), (0, 3). They must go round the outline
// in order; swapping two neighbours would make the edges cross and the two halves cancel in the
// area sum.
qvxRectangleAnnotation::qvxRectangleAnnotation(const TiXmlElement& element,
                                               const qvxAnnotationTransform& transform, bool pixels)
    : qvxFreehandAnnotation(transform, true, SpecialType::kRectangle) {
  ReadXmlAttributes(element);
  const float x1 = ReadX(element, "x1", pixels);
  const float y1 = ReadY(element, "y1", pixels);
  const float x2 = ReadX(element, "x2", pixels);
  const float y2 = ReadY(element, "y2", pixels);
  points_.AddPoint({x1, y1});
  points_.AddPoint({x2, y1});
  points_.AddPoint({x2, y2});
  points_.AddPoint({x1, y2});
  measure_type_ = static_cast<uint32_t>(qvxXmlGetElementValue(&element, "measuretype").ToInt());
}

bool qvxRectangleAnnotation::IsBeingCreated(qvxPointF /*point*/, float /*scale*/) {
  return being_created_;
}

void qvxRectangleAnnotation::BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) {
  // Not the freehand start: a rectangle has no polyline mode and keeps no first vertex.
  qvxAnnotation::BeginCreate(point, colour, drag_mode);  // NOLINT(bugprone-parent-virtual-call)
  // The start is kept apart from the list because DragCreate clears the list on each move.
  start_ = point;
  points_.Clear();
  Changed();
}

// The start and the pointer are opposite corners, and the other two are found by mirroring the
// diagonal, so that the sides follow the rotated view. From (0, 0) to (4, 3) at view angle 0,
// theta is about 36.87 and phi 143.13 degrees, the centre is (2, 1.5) and h is 2.5, which gives
// (0, 3) and (4, 0).
void qvxRectangleAnnotation::DragCreate(qvxPointF point, bool /*button_down*/, float view_angle,
                                        float /*scale*/) {
  const qvxPointF s = start_;
  points_.Clear();
  points_.AddPoint(s);
  // The differences are single precision; the angle is taken in double precision.
  const float theta = static_cast<float>(
      std::atan2(static_cast<double>(point.y - s.y), static_cast<double>(point.x - s.x)) * 180.0 /
      std::numbers::pi);
  // Mirroring the direction theta about the view's axis gives 2 * view_angle - theta, and the
  // added 180 picks the opposite end of that diagonal first. Both ends are used, so the 180
  // affects only the vertex order.
  const float phi_degrees = 180 - theta + 2 * view_angle;
  const double phi = phi_degrees * std::numbers::pi / 180.0;
  const double cx = static_cast<float>((point.x + s.x) * 0.5);
  const double cy = static_cast<float>((point.y + s.y) * 0.5);
  // Half the diagonal is the distance from the centre to all four corners. If the pointer is still
  // on the start it is 0, and the four vertices coincide.
  const double h = static_cast<float>(Distance(s, point)) * 0.5;
  points_.AddPoint(
      {static_cast<float>(cx + h * std::cos(phi)), static_cast<float>(cy + h * std::sin(phi))});
  // The pointer's corner goes between the two computed ones, so that the list runs round the
  // outline without crossing.
  points_.AddPoint(point);
  points_.AddPoint(
      {static_cast<float>(cx - h * std::cos(phi)), static_cast<float>(cy - h * std::sin(phi))});
  Changed();
}
