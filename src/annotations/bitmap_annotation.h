// Annotations drawn as a small icon from an atlas at one point of the slide: pins and counters.
// The bitmap part holds the point, the chosen icon, its box around the point and its atlas cell.

#pragma once

#include "annotations/annotation.h"

class qvxBitmapAnnotation : public qvxAnnotation {
 public:
  bool HitTest(qvxPointF point, qvxPoint icon_point, float tolerance) const override;
  qvxPointF GetAnchor() const override { return anchor_; }
  qvxRect GetBounds() const override { return bounds_; }
  std::string GetLengthLabel() const override;
  void BeginCreate(qvxPointF point, const qvxColor& colour, bool drag_mode) override;
  void DragCreate(qvxPointF, bool, float, float) override {}
  void Rotate(float) override {}
  void Translate(qvxPointF offset) override;
  std::string GetIconName() const override { return resource_name_; }
  void GetLabelPosition(float angle, bool flip, qvxPointF& point,
                        uint32_t& alignment) const override;
  double GetMeasurementValue(uint32_t kind, bool& is_area) const override;
  std::unique_ptr<TiXmlElement> WriteXml() const override;
  std::string GetDetailsLabel(uint32_t kind) const override;
  bool IsShape() const override { return false; }
  bool IsIcon() const override { return true; }
  bool HitTestShape(qvxPointF point, float tolerance) const override;
  void ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) override;

  // Picks the icon by its exact name; an unknown name keeps its text but shows icon 0.
  void SelectIcon(const std::string& name);
  // Sets the alignment code and the icon box for the current icon.
  virtual void SetIconBox();
  // Sets the atlas cell and the resource name from the icon index.
  virtual void SelectIconCell();
  virtual int32_t GetIconIndex() const { return icon_index_; }

  const std::string& GetSelectedIconName() const { return icon_name_; }
  qvxRect GetIconBox() const { return icon_box_; }
  qvxRectF GetAtlasCell() const { return atlas_cell_; }
  int32_t GetAlignment() const { return alignment_; }

  static constexpr int32_t kIconSize = 24;

 protected:
  explicit qvxBitmapAnnotation(const qvxAnnotationTransform& transform);
  // From "x", "y" (integer nanometres in either coordinate form), "icon" or "stricon".
  qvxBitmapAnnotation(const TiXmlElement& element, const qvxAnnotationTransform& transform);

  // Within this distance of the anchor a pin or counter is hit.
  bool IsNearAnchor(qvxPointF point) const;

  qvxPointF anchor_;
  std::string resource_name_;
  std::string icon_name_;
  int32_t alignment_ = 0;
  int32_t icon_index_ = 0;
  int32_t icon_width_ = kIconSize;
  int32_t icon_height_ = kIconSize;
  qvxRect icon_box_{};
  // The icon's position on the screen, which nothing sets: icon points are tested about (0, 0).
  qvxPoint icon_position_{};
  qvxRectF atlas_cell_;
  qvxRect bounds_{};
};

// A pin, flag or place mark; the point sits at the icon's lower edge.
class qvxPinAnnotation : public qvxBitmapAnnotation {
 public:
  explicit qvxPinAnnotation(const qvxAnnotationTransform& transform);
  qvxPinAnnotation(const TiXmlElement& element, const qvxAnnotationTransform& transform);

  std::string GetXmlType() const override { return "pin"; }
  std::string GetDisplayName() const override { return "AnnotatePin"; }
  bool HitTestShape(qvxPointF point, float tolerance) const override;
  void SetIconBox() override;
};

// A counting mark centred on its point; its icon follows its colour.
class qvxCountAnnotation : public qvxBitmapAnnotation {
 public:
  explicit qvxCountAnnotation(const qvxAnnotationTransform& transform);
  qvxCountAnnotation(const TiXmlElement& element, const qvxAnnotationTransform& transform);

  std::string GetXmlType() const override { return "counter"; }
  std::string GetDisplayName() const override { return "AnnotateCounter"; }
  bool HitTestShape(qvxPointF point, float tolerance) const override;
};
