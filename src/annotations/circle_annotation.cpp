/*
 * Keeps a circle as centre and radius in annotation coordinates and derives its bounds, label
 * place, measurements and outline from them. Creation fixes the centre at the first point, and
 * each drag then sets the radius to the pointer's distance. Positions are converted per axis with
 * offsets, but the radius is a length, so it uses only the mean of the two scales. The same mean
 * must be used in reading, writing, measuring and changing the transform, or the circle would
 * change its physical size.
 */
#include "annotations/circle_annotation.h"

#include <tinyxml.h>

#include <cmath>
#include <numbers>

#include "annotations/shape_geometry.h"
#include "foundation/variant.h"
#include "foundation/xml.h"

namespace {

constexpr int kOutlinePoints = 360;
// The outline is hit within this many tolerances of the rim.
constexpr double kRimReach = 6.0;

// Angles run from the positive x axis towards positive y: 0 degrees gives (x + r, y) and 90
// degrees gives (x, y + r).
qvxPointF OnCircle(qvxPointF centre, float radius, double degrees) {
  const double phi = degrees * std::numbers::pi / 180.0;
  return {centre.x + static_cast<float>(radius * std::cos(phi)),
          centre.y + static_cast<float>(radius * std::sin(phi))};
}

}  // namespace

qvxCircleAnnotation::qvxCircleAnnotation(const qvxAnnotationTransform& transform)
    : qvxAnnotation(transform) {}

qvxCircleAnnotation::qvxCircleAnnotation(const TiXmlElement& element,
                                         const qvxAnnotationTransform& transform, bool pixels)
    : qvxAnnotation(transform) {
  ReadXmlAttributes(element);
  centre_.y = ReadY(element, "y", pixels);
  centre_.x = ReadX(element, "x", pixels);
  const float radius = qvxXmlGetElementValue(&element, "radius").ToFloat();
  // A stored radius in nanometres is divided by the mean scale: with scales 200 and 300 the mean
  // is 250, so 5000 becomes 20 units.
  radius_ = pixels ? radius : radius / GetMeanScale();
  measure_type_ = static_cast<uint32_t>(qvxXmlGetElementValue(&element, "measuretype").ToInt());
}

double qvxCircleAnnotation::DistanceToCentre(qvxPointF point) const {
  const float dx = point.x - centre_.x;
  const float dy = point.y - centre_.y;
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

// A point on the rim is outside, and a circle of radius 0 contains nothing.
bool qvxCircleAnnotation::Contains(qvxPointF point) const {
  return radius_ > DistanceToCentre(point);
}

qvxRect qvxCircleAnnotation::GetBounds() const {
  return {qvxRound(std::floor(centre_.x - radius_)), qvxRound(std::floor(centre_.y - radius_)),
          qvxRound(std::ceil(centre_.x + radius_)), qvxRound(std::ceil(centre_.y + radius_))};
}

std::string qvxCircleAnnotation::GetLengthLabel() const { return MeasurementLabel(); }

bool qvxCircleAnnotation::IsBeingCreated(qvxPointF /*point*/, float /*scale*/) {
  return being_created_;
}

void qvxCircleAnnotation::BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) {
  qvxAnnotation::BeginCreate(point, colour, drag_mode);
  centre_ = point;
  radius_ = 0;
  Changed();
}

void qvxCircleAnnotation::DragCreate(qvxPointF point, bool /*button_down*/, float /*view_angle*/,
                                     float /*scale*/) {
  radius_ = static_cast<float>(DistanceToCentre(point));
  Changed();
}

void qvxCircleAnnotation::Translate(qvxPointF offset) {
  centre_ = {centre_.x + offset.x, centre_.y + offset.y};
  Changed();
}

// Puts the label on the rim at 45 degrees, or 135 when flipped, turned by the view angle.
void qvxCircleAnnotation::GetLabelPosition(float angle, bool flip, qvxPointF& point,
                                           uint32_t& alignment) const {
  alignment = 0;
  const float degrees = angle + 45.0f + (flip ? 90.0f : 0.0f);
  point = OnCircle(centre_, radius_, degrees);
}

// Results are physical: 20 units at mean scale 250 give a length of 5000 and an area of 5000
// squared times pi. Other kinds give -1 and leave is_area alone.
double qvxCircleAnnotation::GetMeasurementValue(uint32_t kind, bool& is_area) const {
  const float radius = GetMeanScale() * radius_;
  if (kind == kMeasureLength) {
    is_area = false;
    return radius;
  }
  if (kind == kMeasureArea) {
    is_area = true;
    return static_cast<double>(radius * radius) * std::numbers::pi;
  }
  return -1.0;
}

std::unique_ptr<TiXmlElement> qvxCircleAnnotation::WriteXml() const {
  std::unique_ptr<TiXmlElement> element = WriteXmlElement();
  WriteX(*element, "x", centre_.x);
  WriteY(*element, "y", centre_.y);
  // This is the test by which qvxAnnotationState picks "coordformat", so the radius is stored in
  // the form its reader will expect.
  if (transform_.lens == 0) {
    qvxXmlAddElement(*element, "radius", qvxVariant(radius_));
  } else {
    qvxXmlAddElement(*element, "radius", qvxVariant(qvxTruncateToInt32(GetMeanScale() * radius_)));
  }
  qvxXmlAddElement(*element, "measuretype", qvxVariant(measure_type_));
  return element;
}

std::string qvxCircleAnnotation::GetDetailsLabel(uint32_t kind) const {
  if (kind == kMeasureArea) return "[AnnotationDetailsShowArea]";
  if (kind == kMeasureLength) return "[AnnotationDetailsShowRadius]";
  return {};
}

const qvxPointList& qvxCircleAnnotation::GetOutline() {
  // The list is a member that is refilled, so the returned reference shows the new points after
  // the next call.
  points_.Clear();
  if (radius_ == 0) return points_;
  for (int degrees = 0; degrees < kOutlinePoints; ++degrees) {
    points_.AddPoint(OnCircle(centre_, radius_, degrees));
  }
  return points_;
}

// Only a band about the rim is hit, not the inside: radius 100 with tolerance 2 takes distances
// strictly between 88 and 112.
bool qvxCircleAnnotation::HitTestShape(qvxPointF point, float tolerance) const {
  return std::fabs(DistanceToCentre(point) - radius_) < kRimReach * tolerance;
}

void qvxCircleAnnotation::ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) {
  const float old_scale = GetMeanScale();
  const float new_scale = (transform.x_scale + transform.y_scale) * 0.5f;
  centre_ = Remap(centre_, transform, shift);
  // Scaling by old over new keeps the physical radius: 20 units at 250 become 10 units at 500,
  // both 5000.
  radius_ *= old_scale / new_scale;
  Changed();
}
