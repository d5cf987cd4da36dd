// An outline drawn by the user, dragged or clicked vertex by vertex: a closed shape with area
// and perimeter, or an open line with a length. The rectangle is a closed freehand outline of
// four corners, drawn from corner to corner along the view's rotation.

#pragma once

#include "annotations/annotation.h"

class qvxFreehandAnnotation : public qvxAnnotation {
 public:
  enum class SpecialType : uint32_t { kNone = 0, kRectangle = 1 };

  // For a host that draws a new outline; BeginCreate follows.
  qvxFreehandAnnotation(const qvxAnnotationTransform& transform, bool closed);
  // From an "annotation" element; pixels tells the coordinate form.
  qvxFreehandAnnotation(const TiXmlElement& element, const qvxAnnotationTransform& transform,
                        bool pixels);

  bool Contains(qvxPointF point) const override;
  qvxPointF GetAnchor() const override;
  qvxRect GetBounds() const override;
  std::string GetLengthLabel() const override;
  bool IsBeingCreated(qvxPointF point, float scale) override;
  void Complete(qvxPointF point) override;
  bool IsPolylineMode() const override;
  void BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) override;
  void DragCreate(qvxPointF point, bool button_down, float view_angle, float scale) override;
  void Rotate(float angle) override;
  void Translate(qvxPointF offset) override;
  std::string GetXmlType() const override { return "freehand"; }
  std::string GetDisplayName() const override;
  std::string GetIconName() const override;
  void GetLabelPosition(float angle, bool flip, qvxPointF& point,
                        uint32_t& alignment) const override;
  double GetMeasurementValue(uint32_t kind, bool& is_area) const override;
  std::unique_ptr<TiXmlElement> WriteXml() const override;
  std::string GetDetailsLabel(uint32_t kind) const override;
  bool HitTestShape(qvxPointF point, float tolerance) const override;
  void ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) override;

 protected:
  qvxFreehandAnnotation(const qvxAnnotationTransform& transform, bool closed,
                        SpecialType special_type);

 private:
  bool dragging_ = false;
  bool polyline_mode_ = true;
  bool new_vertex_pending_ = false;
  bool closed_ = false;
  SpecialType special_type_ = SpecialType::kNone;
};

class qvxRectangleAnnotation : public qvxFreehandAnnotation {
 public:
  explicit qvxRectangleAnnotation(const qvxAnnotationTransform& transform);
  // From "x1", "y1", "x2", "y2" and "measuretype".
  qvxRectangleAnnotation(const TiXmlElement& element, const qvxAnnotationTransform& transform,
                         bool pixels);

  bool IsBeingCreated(qvxPointF point, float scale) override;
  void BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) override;
  // The four corners from the start corner to the point, sides along the view's axes.
  void DragCreate(qvxPointF point, bool button_down, float view_angle, float scale) override;
  std::string GetDisplayName() const override { return "AnnotateRectangle"; }

 private:
  qvxPointF start_;
};
