/*
 * Stores an arrow as two points, tip and tail, and derives the rest from them on demand. GetShape
 * computes direction, length, thickness and barb ends; the bounds, the label position and the
 * outline for hit tests all start from its result, so nothing derived can go stale. While the
 * arrow is drawn, BeginCreate fixes the tip and DragCreate moves the tail, which it keeps far
 * enough away for the arrow to have a direction. Each edit of the points ends with Changed().
 */
#include "annotations/pointer_annotation.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "annotations/shape_geometry.h"
#include "foundation/xml.h"

namespace {

// The tail of a fresh or collapsed arrow sits this far down and right of the tip.
constexpr float kDefaultTailOffset = 5;
// Drags shorter than this keep the tail at kShortTail from the tip.
constexpr double kShortDrag = 10.0;
constexpr double kShortTail = 7.0;

double ToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }

float DegreesOf(float dy, float dx) {
  return static_cast<float>(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
}

// centre + radius * (cos, sin) of the angle in degrees, each offset narrowed before the sum.
qvxPointF Polar(qvxPointF centre, double radius, float degrees) {
  const double phi = ToRadians(degrees);
  return {centre.x + static_cast<float>(radius * std::cos(phi)),
          centre.y + static_cast<float>(radius * std::sin(phi))};
}

// Appends steps + 1 points, both ends included. With to below from the arc runs through decreasing
// angles, which BuildOutline relies on.
void AppendArc(std::vector<qvxPointF>& outline, qvxPointF centre, float radius, float from,
               float to, int steps) {
  for (int i = 0; i <= steps; ++i) {
    const float angle = from + static_cast<float>(i) * (to - from) / static_cast<float>(steps);
    outline.push_back(Polar(centre, radius, angle));
  }
}

}  // namespace

qvxPointerAnnotation::qvxPointerAnnotation(const qvxAnnotationTransform& transform)
    : qvxAnnotation(transform) {}

qvxPointerAnnotation::qvxPointerAnnotation(const TiXmlElement& element,
                                           const qvxAnnotationTransform& transform, bool pixels)
    : qvxAnnotation(transform) {
  ReadXmlAttributes(element);
  tip_ = {ReadX(element, "x1", pixels), ReadY(element, "y1", pixels)};
  tail_ = {ReadX(element, "x2", pixels), ReadY(element, "y2", pixels)};
}

// For a tail at (0,0) and a tip at (100,0) the direction is 0, the half-width 5, and the barbs end
// 50 from the tip at about (64.6,-35.4) and (64.6,35.4). Arrows of length 20 or less share the
// minimum half-width of 1.
qvxPointerAnnotation::Shape qvxPointerAnnotation::GetShape() const {
  Shape shape;
  shape.direction = DegreesOf(tip_.y - tail_.y, tip_.x - tail_.x);
  const float dx = tip_.x - tail_.x;
  const float dy = tip_.y - tail_.y;
  shape.length =
      static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  shape.half_width = std::max(2.0f, shape.length / 10.0f) * 0.5f;
  shape.barb1 = Polar(tip_, shape.length * 0.5f, shape.direction - 135.0f);
  shape.barb2 = Polar(tip_, shape.length * 0.5f, shape.direction - 225.0f);
  return shape;
}

qvxRect qvxPointerAnnotation::GetBounds() const {
  const Shape shape = GetShape();
  const std::array<qvxPointF, 4> corners{tip_, tail_, shape.barb1, shape.barb2};
  float left = corners[0].x, top = corners[0].y, right = corners[0].x, bottom = corners[0].y;
  for (const qvxPointF& p : corners) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  const qvxRect bounds{qvxRound(left), qvxRound(top), qvxRound(right), qvxRound(bottom)};
  // The growth is the total for both sides, so each side gains about half_width, the radius of the
  // rounded ends.
  return qvxInflateBounds(bounds, qvxRound(std::ceil(2 * shape.half_width)));
}

bool qvxPointerAnnotation::IsBeingCreated(qvxPointF /*point*/, float /*scale*/) {
  return being_created_;
}

void qvxPointerAnnotation::BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) {
  qvxAnnotation::BeginCreate(point, colour, drag_mode);
  tip_ = point;
  tail_ = {point.x + kDefaultTailOffset, point.y + kDefaultTailOffset};
  Changed();
}

// A drag back onto the tip has no direction, so the tail takes the default diagonal. A short drag
// keeps its direction but not its length: from a tip at (0,0), the point (3,4) is 5 away and puts
// the tail at (4.2,5.6). A drag of exactly 10 is taken as it is.
void qvxPointerAnnotation::DragCreate(qvxPointF point, bool /*button_down*/, float /*view_angle*/,
                                      float /*scale*/) {
  tail_ = point;
  if (tail_.x == tip_.x && tail_.y == tip_.y) {
    tail_ = {tip_.x + kDefaultTailOffset, tip_.y + kDefaultTailOffset};
  } else {
    const double dx = static_cast<double>(tail_.x) - tip_.x;
    const double dy = static_cast<double>(tail_.y) - tip_.y;
    if (std::sqrt(dx * dx + dy * dy) < kShortDrag) {
      tail_ = Polar(tip_, kShortTail, DegreesOf(tail_.y - tip_.y, tail_.x - tip_.x));
    }
  }
  Changed();
}

// Turns the tail about the tip, so the spot the arrow points at stays fixed.
void qvxPointerAnnotation::Rotate(float angle) {
  const double theta = ToRadians(angle);
  const double x = static_cast<double>(tail_.x) - tip_.x;
  const double y = static_cast<double>(tail_.y) - tip_.y;
  tail_ = {static_cast<float>(x * std::cos(theta) - y * std::sin(theta) + tip_.x),
           static_cast<float>(x * std::sin(theta) + y * std::cos(theta) + tip_.y)};
  Changed();
}

void qvxPointerAnnotation::Translate(qvxPointF offset) {
  tip_ = {tip_.x + offset.x, tip_.y + offset.y};
  tail_ = {tail_.x + offset.x, tail_.y + offset.y};
  Changed();
}

// The label point lies on the far side of the tail's round cap, in line with the arrow. The
// alignment is judged as the view shows it, after turning by -angle: 2 is added when the tip is
// below the tail, 1 when it is to the right, with flip mirroring left and right. A tip at (0,0)
// and a tail at (10,10) give 0 at angle 0, or 1 when flipped.
void qvxPointerAnnotation::GetLabelPosition(float angle, bool flip, qvxPointF& point,
                                            uint32_t& alignment) const {
  const Shape shape = GetShape();
  point = Polar(tail_, shape.half_width, DegreesOf(tail_.y - tip_.y, tail_.x - tip_.x));
  const double theta = ToRadians(-angle);
  const auto turn = [&](qvxPointF p) {
    return qvxPointF{static_cast<float>(p.x * std::cos(theta) - p.y * std::sin(theta)),
                     static_cast<float>(p.x * std::sin(theta) + p.y * std::cos(theta))};
  };
  const qvxPointF tip = turn(tip_);
  const qvxPointF tail = turn(tail_);
  const float f = flip ? -1.0f : 1.0f;
  alignment = (tip.y > tail.y ? 2u : 0u) + (f * tip.x > f * tail.x ? 1u : 0u);
}

// The tip goes to x1, y1 and the tail to x2, y2, the pairs the element constructor reads; swapping
// them would reverse a reloaded arrow.
std::unique_ptr<TiXmlElement> qvxPointerAnnotation::WriteXml() const {
  std::unique_ptr<TiXmlElement> element = WriteXmlElement();
  WriteX(*element, "x1", tip_.x);
  WriteY(*element, "y1", tip_.y);
  WriteX(*element, "x2", tail_.x);
  WriteY(*element, "y2", tail_.y);
  return element;
}

// Walks round the arrow in one direction: tip, first barb, inner corner, tail, inner corner,
// second barb. Each arc ends at the angle where the next straight edge leaves, and the last ends
// at a - 315, the same direction as the a + 45 of the first, so the closing edge runs along the
// second barb.
std::vector<qvxPointF> qvxPointerAnnotation::BuildOutline() const {
  const Shape shape = GetShape();
  const float a = shape.direction;
  const float r = shape.half_width;
  std::vector<qvxPointF> outline;
  // 91 points for the tip, 181 for each of the other three arcs and 2 inner corners.
  outline.reserve(636);
  AppendArc(outline, tip_, r, a + 45, a - 45, 90);
  AppendArc(outline, shape.barb1, r, a - 45, a - 225, 180);
  // The inner corner is where the barb's inner edge meets the shaft's edge. For the arrow from
  // (0,0) to (100,0) with r = 5 it falls at about (87.9,-5).
  outline.push_back(qvxLineIntersection(Polar(shape.barb1, r, a - 225.0f),
                                        Polar(tip_, r, a - 225.0f), Polar(tip_, r, a - 90.0f),
                                        Polar(tail_, r, a - 90.0f)));
  AppendArc(outline, tail_, r, a - 90, a - 270, 180);
  outline.push_back(qvxLineIntersection(Polar(shape.barb2, r, a - 135.0f),
                                        Polar(tip_, r, a - 135.0f), Polar(tip_, r, a + 90.0f),
                                        Polar(tail_, r, a + 90.0f)));
  AppendArc(outline, shape.barb2, r, a - 135, a - 315, 180);
  return outline;
}

bool qvxPointerAnnotation::HitTestShape(qvxPointF point, float tolerance) const {
  return qvxIsNearPolyline(point, BuildOutline(), tolerance, true);
}

void qvxPointerAnnotation::ChangeTransform(const qvxAnnotationTransform& transform,
                                           qvxPoint shift) {
  // Only the two ends are converted; thickness and barbs follow from them at the next GetShape.
  tip_ = Remap(tip_, transform, shift);
  tail_ = Remap(tail_, transform, shift);
  Changed();
}
