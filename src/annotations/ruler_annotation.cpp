/*
 * Measures the straight distance between two stored points and words it as a label. The lens value
 * of the transform selects the unit: at 0 the length comes straight from the coordinates,
 * otherwise both ends are first converted with ToPhysical. The midpoint from GetAnchor serves as
 * label position and as centre of rotation. Drawing starts with both ends on one point, after
 * which DragCreate moves only the end.
 */
#include "annotations/ruler_annotation.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "annotations/shape_geometry.h"
#include "foundation/format.h"
#include "foundation/measurement.h"
#include "foundation/xml.h"

namespace {

qvxPointF Turn(qvxPointF p, double theta) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  return {static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c)};
}

}  // namespace

qvxRulerAnnotation::qvxRulerAnnotation(const qvxAnnotationTransform& transform)
    : qvxAnnotation(transform) {}

qvxRulerAnnotation::qvxRulerAnnotation(const TiXmlElement& element,
                                       const qvxAnnotationTransform& transform, bool pixels)
    : qvxAnnotation(transform) {
  ReadXmlAttributes(element);
  start_ = {ReadX(element, "x1", pixels), ReadY(element, "y1", pixels)};
  end_ = {ReadX(element, "x2", pixels), ReadY(element, "y2", pixels)};
}

qvxPointF qvxRulerAnnotation::GetAnchor() const {
  return {static_cast<float>((start_.x + end_.x) * 0.5),
          static_cast<float>((start_.y + end_.y) * 0.5)};
}

// Low sides round down and high sides up, so fractional ends stay inside: 1.2 to 3.4 becomes 1 to
// 4.
qvxRect qvxRulerAnnotation::GetBounds() const {
  return {qvxRound(std::floor(std::min(start_.x, end_.x))),
          qvxRound(std::floor(std::min(start_.y, end_.y))),
          qvxRound(std::ceil(std::max(start_.x, end_.x))),
          qvxRound(std::ceil(std::max(start_.y, end_.y)))};
}

double qvxRulerAnnotation::GetLength() const {
  if (transform_.lens == 0) {
    const float dx = end_.x - start_.x;
    const float dy = end_.y - start_.y;
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  }
  const qvxPoint a = ToPhysical(start_);
  const qvxPoint b = ToPhysical(end_);
  // Widened to double before subtracting, so that ends far apart cannot overflow an integer.
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Returns an empty string when there is no length to show. Without a lens, ends at (0,0) and (3,4)
// give "5 px".
std::string qvxRulerAnnotation::GetLengthLabel() const {
  if (start_.x == end_.x && start_.y == end_.y) return {};
  if (transform_.lens == 0) {
    const float length = static_cast<float>(GetLength());
    if (length == 0) return {};
    return qvxFormat("%.0f px", static_cast<double>(length));
  }
  // Fractions of a nanometre are cut off. Ends that differ in coordinates can still round to one
  // physical point, and the zero check then leaves the label empty.
  const int64_t length = qvxTruncateToInt64(GetLength());
  if (length == 0) return {};
  return qvxFormatLength(length, "");
}

bool qvxRulerAnnotation::IsBeingCreated(qvxPointF /*point*/, float /*scale*/) {
  return being_created_;
}

void qvxRulerAnnotation::BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) {
  start_ = point;
  end_ = point;
  qvxAnnotation::BeginCreate(point, colour, drag_mode);
  Changed();
}

void qvxRulerAnnotation::DragCreate(qvxPointF point, bool /*button_down*/, float /*view_angle*/,
                                    float /*scale*/) {
  end_ = point;
  Changed();
}

void qvxRulerAnnotation::Rotate(float angle) {
  // Taken once, before either end changes: GetAnchor reads both ends, so asking again between the
  // two turns would give a different centre.
  const qvxPointF centre = GetAnchor();
  const double theta = angle * std::numbers::pi / 180.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // In double precision up to the stored result, so that a turn rounds once.
  const auto turn = [&](qvxPointF p) {
    const double x = static_cast<double>(p.x) - centre.x;
    const double y = static_cast<double>(p.y) - centre.y;
    return qvxPointF{static_cast<float>(x * c - y * s + centre.x),
                     static_cast<float>(x * s + y * c + centre.y)};
  };
  start_ = turn(start_);
  end_ = turn(end_);
  Changed();
}

void qvxRulerAnnotation::Translate(qvxPointF offset) {
  start_ = {start_.x + offset.x, start_.y + offset.y};
  end_ = {end_.x + offset.x, end_.y + offset.y};
  Changed();
}

// The choice depends on the segment's slope as seen in the view, after turning by -angle and
// mirroring for flip. From (0,0) to (10,10), right and down, gives 2; from (0,10) to (10,0), right
// and up, gives 0. Swapping the ends of a slanted segment changes both tests and so keeps the
// result.
void qvxRulerAnnotation::GetLabelPosition(float angle, bool flip, qvxPointF& point,
                                          uint32_t& alignment) const {
  point = GetAnchor();
  const double theta = -angle * std::numbers::pi / 180.0;
  const qvxPointF a = Turn(start_, theta);
  const qvxPointF b = Turn(end_, theta);
  const float f = flip ? -1.0f : 1.0f;
  const bool rightwards = f * (b.x - a.x) >= 0;
  const bool upwards = (b.y - a.y) < 0;
  alignment = rightwards != upwards ? 2 : 0;
}

// Answers only the length kind; -1 cannot be a real length and so marks the others as having no
// value.
double qvxRulerAnnotation::GetMeasurementValue(uint32_t kind, bool& is_area) const {
  is_area = false;
  return kind == kMeasureLength ? GetLength() : -1.0;
}

std::unique_ptr<TiXmlElement> qvxRulerAnnotation::WriteXml() const {
  std::unique_ptr<TiXmlElement> element = WriteXmlElement();
  WriteX(*element, "x1", start_.x);
  WriteY(*element, "y1", start_.y);
  WriteX(*element, "x2", end_.x);
  WriteY(*element, "y2", end_.y);
  return element;
}

// The width passed on spans both sides of the segment, so a point hits within 3 * tolerance of it:
// 6 away for a tolerance of 2.
bool qvxRulerAnnotation::HitTestShape(qvxPointF point, float tolerance) const {
  return qvxIsNearSegment(point, start_, end_, 6 * tolerance);
}

void qvxRulerAnnotation::ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) {
  start_ = Remap(start_, transform, shift);
  end_ = Remap(end_, transform, shift);
  Changed();
}
