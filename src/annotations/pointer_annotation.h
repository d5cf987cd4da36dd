// An arrow pointing at a feature of the slide: a tip, a tail and a wide head whose barbs are
// half as long as the arrow. Hits are tested against an outline with rounded ends.

#pragma once

#include <vector>

#include "annotations/annotation.h"

class qvxPointerAnnotation : public qvxAnnotation {
 public:
  explicit qvxPointerAnnotation(const qvxAnnotationTransform& transform);
  // From "x1", "y1" (the tip) and "x2", "y2" (the tail).
  qvxPointerAnnotation(const TiXmlElement& element, const qvxAnnotationTransform& transform,
                       bool pixels);

  qvxPointF GetAnchor() const override { return tip_; }
  qvxRect GetBounds() const override;
  bool IsBeingCreated(qvxPointF point, float scale) override;
  void BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) override;
  void DragCreate(qvxPointF point, bool button_down, float view_angle, float scale) override;
  void Rotate(float angle) override;
  void Translate(qvxPointF offset) override;
  std::string GetXmlType() const override { return "pointer"; }
  std::string GetDisplayName() const override { return "AnnotatePointer"; }
  std::string GetIconName() const override { return "annoPointer"; }
  void GetLabelPosition(float angle, bool flip, qvxPointF& point,
                        uint32_t& alignment) const override;
  std::unique_ptr<TiXmlElement> WriteXml() const override;
  bool HitTestShape(qvxPointF point, float tolerance) const override;
  void ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) override;

  qvxPointF GetTail() const { return tail_; }
  // The closed outline of the arrow with rounded ends, 636 points.
  std::vector<qvxPointF> BuildOutline() const;

 private:
  // The arrow's direction from tail to tip in degrees, its length, half-width and barb ends.
  struct Shape {
    float direction;
    float length;
    float half_width;
    qvxPointF barb1;
    qvxPointF barb2;
  };
  Shape GetShape() const;

  qvxPointF tip_;
  qvxPointF tail_;
};
