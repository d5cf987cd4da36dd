/*
 * Turns an "annotation" element into the matching annotation object, choosing the class from its
 * "type" attribute and leaving the remaining parsing to that class's constructor. The caller owns
 * the result.
 */
#include "annotations/annotation_factory.h"

#include <tinyxml.h>

#include <string_view>

#include "annotations/bitmap_annotation.h"
#include "annotations/circle_annotation.h"
#include "annotations/freehand_annotation.h"
#include "annotations/pointer_annotation.h"
#include "annotations/ruler_annotation.h"

std::unique_ptr<qvxAnnotation> qvxCreateAnnotationFromXml(const TiXmlElement& element,
                                                          const qvxAnnotationTransform& transform,
                                                          bool pixels) {
  // Attribute returns null when "type" is absent, and a string_view must not be built from null.
  // The empty text used instead matches no kind.
  const char* attribute = element.Attribute("type");
  const std::string_view type = attribute ? attribute : "";
  // Comparison is exact and case-sensitive, so "Freehand" would not match. These names must agree
  // with what each kind's GetXmlType returns, since that is what gets saved.
  if (type == "freehand")
    return std::make_unique<qvxFreehandAnnotation>(element, transform, pixels);
  if (type == "rectangle") {
    return std::make_unique<qvxRectangleAnnotation>(element, transform, pixels);
  }
  if (type == "circle") return std::make_unique<qvxCircleAnnotation>(element, transform, pixels);
  if (type == "linearmeasure") {
    return std::make_unique<qvxRulerAnnotation>(element, transform, pixels);
  }
  if (type == "pointer") return std::make_unique<qvxPointerAnnotation>(element, transform, pixels);
  // Icons are placed by integer nanometres whatever the coordinate form.
  if (type == "pin") return std::make_unique<qvxPinAnnotation>(element, transform);
  if (type == "counter") return std::make_unique<qvxCountAnnotation>(element, transform);
  // An unknown or absent type yields null, which the caller has to check before use.
  return nullptr;
}
