// A round region of the slide, by centre and radius, labelled with its radius, its area or both.
// It also gives a 360-point outline for drawing.

#pragma once

#include "annotations/annotation.h"

class qvxCircleAnnotation : public qvxAnnotation {
 public:
  explicit qvxCircleAnnotation(const qvxAnnotationTransform& transform);
  // From "x", "y", "radius" and "measuretype".
  qvxCircleAnnotation(const TiXmlElement& element, const qvxAnnotationTransform& transform,
                      bool pixels);

  bool Contains(qvxPointF point) const override;
  qvxPointF GetAnchor() const override { return centre_; }
  qvxRect GetBounds() const override;
  std::string GetLengthLabel() const override;
  bool IsBeingCreated(qvxPointF point, float scale) override;
  void BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) override;
  void DragCreate(qvxPointF point, bool button_down, float view_angle, float scale) override;
  void Rotate(float) override {}
  void Translate(qvxPointF offset) override;
  std::string GetXmlType() const override { return "circle"; }
  std::string GetDisplayName() const override { return "AnnotateCircle"; }
  std::string GetIconName() const override { return "annoCircleW"; }
  void GetLabelPosition(float angle, bool flip, qvxPointF& point,
                        uint32_t& alignment) const override;
  double GetMeasurementValue(uint32_t kind, bool& is_area) const override;
  std::unique_ptr<TiXmlElement> WriteXml() const override;
  std::string GetDetailsLabel(uint32_t kind) const override;
  // Rebuilt into the point list on every call: 360 points from angle 0, none for radius 0.
  const qvxPointList& GetOutline() override;
  bool HitTestShape(qvxPointF point, float tolerance) const override;
  void ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) override;

  float GetRadius() const { return radius_; }

 private:
  // Physical lengths of the circle use the mean of the two scales.
  float GetMeanScale() const { return (transform_.x_scale + transform_.y_scale) * 0.5f; }
  double DistanceToCentre(qvxPointF point) const;

  qvxPointF centre_;
  float radius_ = 0;
};
