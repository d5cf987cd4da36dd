// Builds the annotation kind that an "annotation" element names by its "type" attribute.

#pragma once

#include <memory>

#include "annotations/annotation.h"

// Null when "type" is missing or names no kind (compared with case). pixels is set when the
// element's coordinates are floats in annotation units, clear when they are integer nanometres.
std::unique_ptr<qvxAnnotation> qvxCreateAnnotationFromXml(const TiXmlElement& element,
                                                          const qvxAnnotationTransform& transform,
                                                          bool pixels);
