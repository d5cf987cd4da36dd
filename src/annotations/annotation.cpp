/*
 * Supplies the behaviour that annotation kinds share, leaving geometry to the overrides. Hit
 * testing, area, moving and labels are built on virtual calls such as GetBounds, GetAnchor,
 * Translate and GetMeasurementValue, so a kind that overrides those gets the rest from here. The
 * XML helpers convert between the stored coordinates and the annotation's own frame through
 * transform_, which the remapping and physical conversions use too. Several defaults do nothing or
 * report "no value", and kinds with more to offer replace them.
 */
#include "annotations/annotation.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "annotations/shape_geometry.h"
#include "foundation/measurement.h"
#include "foundation/variant.h"
#include "foundation/xml.h"

bool qvxAnnotation::HitTest(qvxPointF point, qvxPoint /*icon_point*/, float tolerance) const {
  const int32_t px = qvxRound(point.x);
  const int32_t py = qvxRound(point.y);
  // The margin is six tolerances cut to a whole number: a tolerance of 1.5 gives 9. HitTestShape
  // never sees a point outside it, so a shape cannot be hit further out than this. Right and
  // bottom edges are exclusive.
  const qvxRect grown = qvxInflateBounds(GetBounds(), qvxTruncateToInt32(6 * tolerance));
  if (px < grown.left || py < grown.top || px >= grown.right || py >= grown.bottom) return false;
  return HitTestShape(point, tolerance);
}

bool qvxAnnotation::Contains(qvxPointF /*point*/) const { return false; }

qvxPoint qvxAnnotation::GetPhysicalAnchor() const { return ToPhysical(GetAnchor()); }

int64_t qvxAnnotation::GetBoundsArea() const {
  const qvxRect bounds = GetBounds();
  // An outline without points has inverted bounds and covers nothing. Bounds that saturate at
  // both ends of 32 bits give a product beyond 63 bits, which saturates too.
  const int64_t height = std::max<int64_t>(0, int64_t{bounds.bottom} - bounds.top);
  // Widening one operand first makes the subtraction 64-bit; a span from the lowest to the highest
  // int32_t would overflow 32 bits.
  const int64_t width = std::max<int64_t>(0, int64_t{bounds.right} - bounds.left);
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  // Dividing the limit detects an excessive product without performing the overflowing
  // multiplication, and the width test prevents division by zero. Sides of 300 and 200 pass and
  // give 60000.
  if (width != 0 && height > kLargest / width) return kLargest;
  return height * width;
}

std::string qvxAnnotation::GetLengthLabel() const { return {}; }

std::string qvxAnnotation::MeasurementLabel() const {
  std::string text;
  if (measure_type_ & kMeasureArea) text = GetMeasurementText(kMeasureArea);
  if (measure_type_ & kMeasureLength) {
    // The separator depends on the area text, not its bit, so an area without a value leaves the
    // length standing alone.
    if (!text.empty()) text += " / ";
    text += GetMeasurementText(kMeasureLength);
  }
  return text;
}

bool qvxAnnotation::IsBeingCreated(qvxPointF /*point*/, float /*scale*/) { return false; }

void qvxAnnotation::Complete(qvxPointF /*point*/) {}

bool qvxAnnotation::IsPolylineMode() const { return false; }

void qvxAnnotation::BeginCreate(qvxPointF /*point*/, const qvxColor& colour, bool /*drag_mode*/) {
  being_created_ = true;
  colour_ = colour;
}

void qvxAnnotation::EndCreate() { being_created_ = false; }

// Moves by the difference from the current anchor: from (10, 20) to (15, 18) translates by (5,
// -2).
void qvxAnnotation::MoveTo(qvxPointF point) {
  const qvxPointF anchor = GetAnchor();
  Translate({point.x - anchor.x, point.y - anchor.y});
}

std::string qvxAnnotation::GetMeasurementText(uint32_t kind) const {
  bool is_area = false;
  const double value = GetMeasurementValue(kind, is_area);
  // Written as a negation so that NaN is rejected along with zero and the -1.0 that means
  // unavailable.
  if (!(value > 0)) return {};
  if (is_area) return qvxFormatArea(value);
  return qvxFormatLength(qvxTruncateToInt64(value), "");
}

double qvxAnnotation::GetMeasurementValue(uint32_t /*kind*/, bool& is_area) const {
  is_area = false;
  return -1.0;
}

std::string qvxAnnotation::GetDetailsLabel(uint32_t /*kind*/) const { return {}; }

void qvxAnnotation::ReadXmlAttributes(const TiXmlElement& element) {
  const char* colour = element.Attribute("color");
  // Resetting first means an element without "color" ends with the default colour, not the
  // previous one.
  colour_ = qvxColor();
  if (colour) colour_.SetColor(std::string(colour));
  const char* owner = element.Attribute("owner");
  owner_ = owner ? owner : "";
}

std::unique_ptr<TiXmlElement> qvxAnnotation::WriteXmlElement() const {
  auto element = std::make_unique<TiXmlElement>("annotation");
  element->SetAttribute("type", GetXmlType());
  element->SetAttribute("displayname", GetDisplayName());
  element->SetAttribute("color", colour_.GetHexText());
  // Whose work it is must survive a save.
  if (!owner_.empty()) element->SetAttribute("owner", owner_);
  return element;
}

float qvxAnnotation::ReadX(const TiXmlElement& element, const char* name, bool pixels) const {
  const qvxVariant value = qvxXmlGetElementValue(&element, name);
  if (pixels) return value.ToFloat();
  // A pixel-form value is taken as it is; otherwise the nanometres go back through the transform.
  // With offset 1000 and scale 250, 2000 nm is coordinate 4.
  return qvxNanometresToCoordinate(value.ToInt(), transform_.x_offset, transform_.x_scale);
}

float qvxAnnotation::ReadY(const TiXmlElement& element, const char* name, bool pixels) const {
  const qvxVariant value = qvxXmlGetElementValue(&element, name);
  if (pixels) return value.ToFloat();
  return qvxNanometresToCoordinate(value.ToInt(), transform_.y_offset, transform_.y_scale);
}

void qvxAnnotation::WriteX(TiXmlElement& element, const char* name, float x) const {
  // The form written follows the lens, while ReadX follows its pixels argument, so whoever loads
  // the element must pass the matching form.
  if (transform_.lens == 0) {
    qvxXmlAddElement(element, name, qvxVariant(x));
  } else {
    qvxXmlAddElement(
        element, name,
        qvxVariant(qvxTruncateToNanometres(x, transform_.x_offset, transform_.x_scale)));
  }
}

void qvxAnnotation::WriteY(TiXmlElement& element, const char* name, float y) const {
  if (transform_.lens == 0) {
    qvxXmlAddElement(element, name, qvxVariant(y));
  } else {
    qvxXmlAddElement(
        element, name,
        qvxVariant(qvxTruncateToNanometres(y, transform_.y_offset, transform_.y_scale)));
  }
}

qvxPoint qvxAnnotation::ToPhysical(qvxPointF point) const {
  return qvxAnnotationToPhysical(transform_, point);
}

qvxPointF qvxAnnotation::Remap(qvxPointF point, const qvxAnnotationTransform& transform,
                               qvxPoint shift) const {
  return qvxRemapPoint(point, transform_, transform, shift);
}
