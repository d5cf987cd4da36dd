// One saved view of a slide with the annotation drawn in it: where the view was, which panels
// were shown, a title and details, who made it. It is one "qvxviewstate" element of the side
// file, converted between stored coordinates and annotation coordinates by the image's transform.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "annotations/annotation.h"

class qvxAnnotationState {
 public:
  explicit qvxAnnotationState(const qvxAnnotationTransform& image_transform = {})
      : transform(image_transform) {}
  // Reads a "qvxviewstate" element. Integers beyond 32 bits raise code 9.
  qvxAnnotationState(const TiXmlElement& element, const qvxAnnotationTransform& image_transform);
  virtual ~qvxAnnotationState() = default;
  qvxAnnotationState(qvxAnnotationState&&) noexcept = default;
  qvxAnnotationState& operator=(qvxAnnotationState&&) noexcept = default;

  // The "qvxviewstate" element, in the pixel form when the transform has no lens, else in
  // nanometres. The angle is written only when it is not 0.
  std::unique_ptr<TiXmlElement> WriteXml(float angle) const;

  // The image's transform, given at construction.
  qvxAnnotationTransform transform;
  // View position in annotation coordinates, focal plane and zoom.
  float x = 0;
  float y = 0;
  int32_t z = 0;
  float scale = 0;
  // Null when the element held none, or one of an unknown kind.
  std::unique_ptr<qvxAnnotation> annotation;
  std::string title;
  std::string details;
  // Empty for a record that has never been saved.
  std::string id;
  std::string owner;
  std::string owner_name;
  std::string avatar;
  std::string owner_friendly_name;
  bool show_histogram = false;
  bool show_line_profile = false;
  bool show_title = false;
};
