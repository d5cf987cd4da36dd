// The straight-line measurement: a segment between two points labelled with its length, in
// pixels when the image has no lens, else as a physical length.

#pragma once

#include "annotations/annotation.h"

class qvxRulerAnnotation : public qvxAnnotation {
 public:
  explicit qvxRulerAnnotation(const qvxAnnotationTransform& transform);
  // From "x1", "y1", "x2", "y2".
  qvxRulerAnnotation(const TiXmlElement& element, const qvxAnnotationTransform& transform,
                     bool pixels);

  qvxPointF GetAnchor() const override;
  qvxRect GetBounds() const override;
  std::string GetLengthLabel() const override;
  bool IsBeingCreated(qvxPointF point, float scale) override;
  void BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) override;
  void DragCreate(qvxPointF point, bool button_down, float view_angle, float scale) override;
  void Rotate(float angle) override;
  void Translate(qvxPointF offset) override;
  std::string GetXmlType() const override { return "linearmeasure"; }
  std::string GetDisplayName() const override { return "AnnotateRuler"; }
  std::string GetIconName() const override { return "annoRuler"; }
  void GetLabelPosition(float angle, bool flip, qvxPointF& point,
                        uint32_t& alignment) const override;
  double GetMeasurementValue(uint32_t kind, bool& is_area) const override;
  std::unique_ptr<TiXmlElement> WriteXml() const override;
  bool HitTestShape(qvxPointF point, float tolerance) const override;
  void ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) override;

  qvxPointF GetStart() const { return start_; }
  qvxPointF GetEnd() const { return end_; }

 private:
  // Pixels without a lens, else nanometres between the rounded physical ends.
  double GetLength() const;

  qvxPointF start_;
  qvxPointF end_;
};
