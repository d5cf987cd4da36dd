/*
 * Converts a saved view between its XML element and the fields of qvxAnnotationState. Identity
 * travels as attributes, the rest as child elements. Reading takes the coordinate form from the
 * stored "coordformat", while writing takes it from transform.lens, so a record read in one form
 * can be saved in the other. The nested annotation is read and written by its own class, with the
 * view's transform and form flag handed to it on reading.
 */
#include "annotations/annotation_state.h"

#include <tinyxml.h>

#include "annotations/annotation_factory.h"
#include "annotations/shape_geometry.h"
#include "foundation/variant.h"
#include "foundation/xml.h"

namespace {

constexpr char kPixelForm[] = "pixels";
constexpr char kNanometreForm[] = "nanometers";

// TinyXML returns null for a missing attribute, and a std::string must not be built from null, so
// a missing attribute becomes an empty string.
std::string AttributeText(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? value : "";
}

// A missing attribute reads back as empty, so leaving out an empty one loses nothing.
void SetAttributeUnlessEmpty(TiXmlElement& element, const char* name, const std::string& value) {
  if (!value.empty()) element.SetAttribute(name, value);
}

qvxVariant Child(const TiXmlElement& element, const char* name) {
  return qvxXmlGetElementValue(&element, name);
}

}  // namespace

qvxAnnotationState::qvxAnnotationState(const TiXmlElement& element,
                                       const qvxAnnotationTransform& image_transform)
    : transform(image_transform) {
  id = AttributeText(element, "id");
  owner = AttributeText(element, "owner");
  owner_name = AttributeText(element, "ownername");
  avatar = AttributeText(element, "avatar");
  owner_friendly_name = AttributeText(element, "ownerfriendlyname");
  title = Child(element, "title").ToString();
  // Only the exact text "pixels" selects the pixel form; other text is read as nanometres.
  const bool pixels = Child(element, "coordformat").ToString() == kPixelForm;
  details = Child(element, "details").ToString();
  z = Child(element, "z").ToInt();
  show_title = Child(element, "showtitle").ToBool();
  show_histogram = Child(element, "showhistogram").ToBool();
  show_line_profile = Child(element, "showlineprofile").ToBool();
  if (pixels) {
    scale = Child(element, "scale").ToFloat();
    y = Child(element, "y").ToFloat();
    x = Child(element, "x").ToFloat();
  } else {
    // The file keeps the quotient of image lens and zoom, not the zoom. With an image lens of 20,
    // a stored lens of 40 gives scale 0.5, and WriteXml turns that back into 20 / 0.5 = 40.
    scale = transform.lens / Child(element, "lens").ToFloat();
    y = qvxNanometresToCoordinate(Child(element, "y").ToInt(), transform.y_offset,
                                  transform.y_scale);
    x = qvxNanometresToCoordinate(Child(element, "x").ToInt(), transform.x_offset,
                                  transform.x_scale);
  }
  // Only the first "annotation" child is read.
  if (const TiXmlElement* child = element.FirstChildElement("annotation")) {
    annotation = qvxCreateAnnotationFromXml(*child, transform, pixels);
  }
}

std::unique_ptr<TiXmlElement> qvxAnnotationState::WriteXml(float angle) const {
  auto element = std::make_unique<TiXmlElement>("qvxviewstate");
  TiXmlElement* e = element.get();
  SetAttributeUnlessEmpty(*e, "id", id);
  // Whose view it is must survive a save as well as the view itself.
  SetAttributeUnlessEmpty(*e, "owner", owner);
  SetAttributeUnlessEmpty(*e, "ownername", owner_name);
  SetAttributeUnlessEmpty(*e, "avatar", avatar);
  SetAttributeUnlessEmpty(*e, "ownerfriendlyname", owner_friendly_name);
  qvxXmlAddElement(*e, "title", qvxVariant(title));
  qvxXmlAddElement(*e, "details", qvxVariant(details));
  // Without a lens the quotient stored in the other branch would be 0 for any nonzero scale and
  // the zoom would be lost, so here the scale itself is stored.
  if (transform.lens == 0) {
    qvxXmlAddElement(*e, "coordformat", qvxVariant(kPixelForm));
    qvxXmlAddElement(*e, "scale", qvxVariant(scale));
    qvxXmlAddElement(*e, "x", qvxVariant(x));
    qvxXmlAddElement(*e, "y", qvxVariant(y));
  } else {
    qvxXmlAddElement(*e, "coordformat", qvxVariant(kNanometreForm));
    qvxXmlAddElement(*e, "lens", qvxVariant(transform.lens / scale));
    qvxXmlAddElement(*e, "x",
                     qvxVariant(qvxTruncateToNanometres(x, transform.x_offset, transform.x_scale)));
    qvxXmlAddElement(*e, "y",
                     qvxVariant(qvxTruncateToNanometres(y, transform.y_offset, transform.y_scale)));
  }
  qvxXmlAddElement(*e, "z", qvxVariant(z));
  if (angle != 0) qvxXmlAddElement(*e, "angle", qvxVariant(angle));
  qvxXmlAddElement(*e, "showtitle", qvxVariant(show_title ? 1 : 0));
  qvxXmlAddElement(*e, "showhistogram", qvxVariant(show_histogram ? 1 : 0));
  qvxXmlAddElement(*e, "showlineprofile", qvxVariant(show_line_profile ? 1 : 0));
  // LinkEndChild takes ownership of the node, so the unique_ptr has to release it or it would be
  // freed twice.
  if (annotation) element->LinkEndChild(annotation->WriteXml().release());
  return element;
}
