// The shape a user draws over a slide, as every kind shares it: the coordinate transform, colour,
// owner, measure type, creation state and point list, and the interface through which view
// states, the side file and a drawing host use any kind.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "annotations/point_list.h"
#include "foundation/color.h"
#include "image/geometry.h"

class TiXmlElement;

// Maps annotation coordinates to nanometres: round(offset + scale * p) on each axis. The side
// file fills it from the image's physical information, so annotation coordinates are
// full-resolution pixels from the image's centre. A lens of 0 marks an image without one; the
// writers then put coordinates as floats.
struct qvxAnnotationTransform : qvxTransform {
  float lens = 0;
};

// Bits of the measure type, and the kinds that measurements are asked for.
inline constexpr uint32_t kMeasureLength = 1;  // perimeter, length or radius
inline constexpr uint32_t kMeasureArea = 2;

class qvxAnnotation {
 public:
  virtual ~qvxAnnotation() = default;
  qvxAnnotation(const qvxAnnotation&) = delete;
  qvxAnnotation& operator=(const qvxAnnotation&) = delete;

  // The grown bounds first, then the shape. Icon kinds test icon_point against their icon box.
  virtual bool HitTest(qvxPointF point, qvxPoint icon_point, float tolerance) const;
  virtual bool Contains(qvxPointF point) const;
  virtual qvxPointF GetAnchor() const = 0;
  // The anchor in nanometres.
  virtual qvxPoint GetPhysicalAnchor() const;
  virtual qvxRect GetBounds() const = 0;
  virtual int64_t GetBoundsArea() const;
  virtual void SetMeasureType(uint32_t measure_type) { measure_type_ = measure_type; }
  virtual uint32_t GetMeasureType() const { return measure_type_; }
  virtual std::string GetLengthLabel() const;

  // Interactive creation: BeginCreate at the first click, DragCreate as the pointer moves,
  // EndCreate at release. Scales divide the pointer distances.
  virtual bool IsBeingCreated(qvxPointF point, float scale);
  virtual void Complete(qvxPointF point);
  virtual bool IsPolylineMode() const;
  virtual void BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode);
  virtual void DragCreate(qvxPointF point, bool button_down, float view_angle, float scale) = 0;
  virtual void EndCreate();

  // Degrees; positive turns clockwise with y pointing down.
  virtual void Rotate(float angle) = 0;
  virtual void Translate(qvxPointF offset) = 0;
  virtual void MoveTo(qvxPointF point);

  virtual std::string GetXmlType() const = 0;
  virtual std::string GetDisplayName() const = 0;
  virtual std::string GetIconName() const = 0;
  virtual void GetLabelPosition(float angle, bool flip, qvxPointF& point,
                                uint32_t& alignment) const = 0;

  virtual qvxColor GetColour() const { return colour_; }
  virtual void SetColour(const qvxColor& colour) { colour_ = colour; }

  // Empty when the value is not positive; areas in mm², µm² or nm², lengths by magnitude.
  virtual std::string GetMeasurementText(uint32_t kind) const;
  // Nanometres or square nanometres; -1.0 when not available.
  virtual double GetMeasurementValue(uint32_t kind, bool& is_area) const;
  // The "annotation" element with all of this annotation.
  virtual std::unique_ptr<TiXmlElement> WriteXml() const = 0;
  virtual std::string GetDetailsLabel(uint32_t kind) const;

  virtual bool IsShape() const { return true; }
  virtual bool IsIcon() const { return false; }
  virtual const qvxPointList& GetOutline() { return points_; }
  virtual const qvxPointList& GetPointList() const { return points_; }
  virtual bool HitTestShape(qvxPointF point, float tolerance) const = 0;
  // Re-expresses the geometry in another frame; the annotation keeps its own transform.
  virtual void ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) = 0;
  // Called after every change of geometry; kinds with derived geometry refresh it.
  virtual void Changed() {}

 protected:
  explicit qvxAnnotation(const qvxAnnotationTransform& transform) : transform_(transform) {}

  // "color" and "owner" of an "annotation" element.
  void ReadXmlAttributes(const TiXmlElement& element);
  // An "annotation" element with "type", "displayname", "color" and, when known, "owner".
  std::unique_ptr<TiXmlElement> WriteXmlElement() const;

  // Coordinates of the shapes' XML: floats as they are in the pixel form, else integer
  // nanometres through the transform. Written as floats when there is no lens, else as
  // truncated nanometres.
  float ReadX(const TiXmlElement& element, const char* name, bool pixels) const;
  float ReadY(const TiXmlElement& element, const char* name, bool pixels) const;
  void WriteX(TiXmlElement& element, const char* name, float x) const;
  void WriteY(TiXmlElement& element, const char* name, float y) const;
  // The texts of the area and the length, as the measure type asks for them, joined by " / ".
  std::string MeasurementLabel() const;
  // A point in integer nanometres, rounded half away from zero.
  qvxPoint ToPhysical(qvxPointF point) const;
  // A point of this annotation's frame in another frame.
  qvxPointF Remap(qvxPointF point, const qvxAnnotationTransform& transform, qvxPoint shift) const;

  qvxAnnotationTransform transform_;
  qvxColor colour_;
  std::string owner_;
  uint32_t measure_type_ = 0;
  bool being_created_ = false;
  qvxPointList points_;
};
