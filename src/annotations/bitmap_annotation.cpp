/*
 * Places an icon from a shared atlas at one anchor point and reads, writes, moves and hit-tests
 * it. SelectIcon is the centre: it turns a name into an index in kIcons, from which the box, atlas
 * cell and resource name follow. Pins and counters reuse this and change the box rule, the choice
 * of icon and the shape hit test. The box is in icon units around the anchor, while the anchor is
 * in annotation coordinates, so the two hit tests work on different points.
 */
#include "annotations/bitmap_annotation.h"

#include <tinyxml.h>

#include <array>
#include <cmath>
#include <string_view>

#include "annotations/shape_geometry.h"
#include "foundation/no_case.h"
#include "foundation/variant.h"
#include "foundation/xml.h"

namespace {

// The name is matched exactly, with case. The cell gives left, top, right and bottom as fractions
// of the atlas, so it doesn't depend on the atlas's pixel size.
struct IconEntry {
  std::string_view name;
  qvxRectF cell;
  std::string_view resource;
};

// Cells of 3/32 of the atlas; both counter icons share one resource.
constexpr std::array<IconEntry, 11> kIcons{{
    {"pinred", {0, 0.1875f, 0.09375f, 0.28125f}, "annoPinR"},
    {"pingreen", {0.09375f, 0.1875f, 0.1875f, 0.28125f}, "annoPinG"},
    {"pinblue", {0.1875f, 0.1875f, 0.28125f, 0.28125f}, "annoPinB"},
    {"flagred", {0.28125f, 0.1875f, 0.375f, 0.28125f}, "annoFlagR"},
    {"flaggreen", {0.375f, 0.1875f, 0.46875f, 0.28125f}, "annoFlagG"},
    {"flagblue", {0.46875f, 0.1875f, 0.5625f, 0.28125f}, "annoFlagB"},
    {"placered", {0.5625f, 0.1875f, 0.65625f, 0.28125f}, "annoLocR"},
    {"placegreen", {0.65625f, 0.1875f, 0.75f, 0.28125f}, "annoLocG"},
    {"placeblue", {0.75f, 0.1875f, 0.84375f, 0.28125f}, "annoLocB"},
    {"redcount2", {0, 0.375f, 0.09375f, 0.46875f}, "countRed"},
    {"bluecount2", {0.09375f, 0.375f, 0.1875f, 0.46875f}, "countRed"},
}};

constexpr std::string_view kIconPrefix = "icon";
// A pin or counter is hit within this many units of its anchor.
constexpr double kHitRadius = 50.0;

// "icon" wins and "stricon" is used only when it is empty. The prefix is dropped whatever its
// case, but the rest keeps its case: "Iconpinred" becomes "pinred" and is found, while
// "iconPinRed" becomes "PinRed" and falls back to icon 0.
std::string IconText(const TiXmlElement& element) {
  std::string text = qvxXmlGetElementValue(&element, "icon").ToString();
  if (text.empty()) text = qvxXmlGetElementValue(&element, "stricon").ToString();
  if (qvxStartsWithNoCase(text, kIconPrefix)) text.erase(0, kIconPrefix.size());
  return text;
}

}  // namespace

qvxBitmapAnnotation::qvxBitmapAnnotation(const qvxAnnotationTransform& transform)
    : qvxAnnotation(transform) {}

qvxBitmapAnnotation::qvxBitmapAnnotation(const TiXmlElement& element,
                                         const qvxAnnotationTransform& transform)
    : qvxAnnotation(transform) {
  ReadXmlAttributes(element);
  const int32_t y = qvxXmlGetElementValue(&element, "y").ToInt();
  const int32_t x = qvxXmlGetElementValue(&element, "x").ToInt();
  anchor_ = {qvxNanometresToCoordinate(x, transform_.x_offset, transform_.x_scale),
             qvxNanometresToCoordinate(y, transform_.y_offset, transform_.y_scale)};
  // While this constructor runs, virtual calls reach only this class's versions, so a derived
  // class with its own SetIconBox must call it again in its own constructor.
  SelectIcon(IconText(element));
}

void qvxBitmapAnnotation::SelectIcon(const std::string& name) {
  icon_name_ = name;
  // Index 0 is the fallback that stays when the loop finds no match; icon_name_ still keeps the
  // unknown text, so a save writes it back.
  icon_index_ = 0;
  for (size_t i = 0; i < kIcons.size(); ++i) {
    if (kIcons[i].name == name) {
      icon_index_ = static_cast<int32_t>(i);
      break;
    }
  }
  SetIconBox();
  SelectIconCell();
  Changed();
}

// Centres the box on the anchor: a 24 by 24 icon gives -12, -12, 12, 12.
void qvxBitmapAnnotation::SetIconBox() {
  alignment_ = 8;
  icon_box_ = {-(icon_width_ / 2), -(icon_height_ / 2), icon_width_ / 2, icon_height_ / 2};
}

// An index outside the table leaves the previous cell and resource in place.
void qvxBitmapAnnotation::SelectIconCell() {
  if (icon_index_ < 0 || icon_index_ >= static_cast<int32_t>(kIcons.size())) return;
  atlas_cell_ = kIcons[icon_index_].cell;
  resource_name_ = kIcons[icon_index_].resource;
}

bool qvxBitmapAnnotation::HitTest(qvxPointF /*point*/, qvxPoint icon_point,
                                  float /*tolerance*/) const {
  // The sums are made in 64 bits so that adding the box to a position near the 32-bit limit can't
  // overflow. Left and top edges count as inside, right and bottom don't: a centred 24-unit box
  // about 0 takes -12 to 11.
  const int64_t x = icon_position_.x;
  const int64_t y = icon_position_.y;
  return x + icon_box_.left <= icon_point.x && icon_point.x < x + icon_box_.right &&
         y + icon_box_.top <= icon_point.y && icon_point.y < y + icon_box_.bottom;
}

std::string qvxBitmapAnnotation::GetLengthLabel() const { return MeasurementLabel(); }

// The colour passed in is ignored in favour of a fixed one. The anchor is final at this point,
// since DragCreate does nothing for icons.
void qvxBitmapAnnotation::BeginCreate(qvxPointF point, const qvxColor& /*colour*/, bool drag_mode) {
  anchor_ = point;
  qvxAnnotation::BeginCreate(point, qvxColor(255, 255, 255, 8), drag_mode);
  Changed();
}

void qvxBitmapAnnotation::Translate(qvxPointF offset) {
  anchor_.x += offset.x;
  anchor_.y += offset.y;
  Changed();
}

void qvxBitmapAnnotation::GetLabelPosition(float /*angle*/, bool /*flip*/, qvxPointF& point,
                                           uint32_t& alignment) const {
  point = anchor_;
  alignment = static_cast<uint32_t>(alignment_);
}

// An icon has no size to measure; -1 says so, and is_area is left as the caller set it.
double qvxBitmapAnnotation::GetMeasurementValue(uint32_t /*kind*/, bool& /*is_area*/) const {
  return -1.0;
}

std::unique_ptr<TiXmlElement> qvxBitmapAnnotation::WriteXml() const {
  std::unique_ptr<TiXmlElement> element = WriteXmlElement();
  // Integers through the transform in both coordinate forms.
  qvxXmlAddElement(
      *element, "x",
      qvxVariant(qvxTruncateToNanometres(anchor_.x, transform_.x_offset, transform_.x_scale)));
  qvxXmlAddElement(
      *element, "y",
      qvxVariant(qvxTruncateToNanometres(anchor_.y, transform_.y_offset, transform_.y_scale)));
  // The same name is stored twice, plain and with the prefix; IconText accepts either on reading.
  qvxXmlAddElement(*element, "icon", qvxVariant(icon_name_));
  qvxXmlAddElement(*element, "stricon", qvxVariant(std::string(kIconPrefix) + icon_name_));
  return element;
}

std::string qvxBitmapAnnotation::GetDetailsLabel(uint32_t kind) const {
  if (kind == kMeasureLength) return "[AnnotationDetailsShowRadius]";
  if (kind == kMeasureArea) return "[AnnotationDetailsShowArea]";
  return {};
}

// Accepts any point; pins and counters replace this with a distance test.
bool qvxBitmapAnnotation::HitTestShape(qvxPointF /*point*/, float /*tolerance*/) const {
  return true;
}

// The limit itself is outside: an offset of (30, 40) is exactly 50 away and misses, while (30, 39)
// is about 49.2 away and hits.
bool qvxBitmapAnnotation::IsNearAnchor(qvxPointF point) const {
  const float dx = point.x - anchor_.x;
  const float dy = point.y - anchor_.y;
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) < kHitRadius;
}

void qvxBitmapAnnotation::ChangeTransform(const qvxAnnotationTransform& transform, qvxPoint shift) {
  anchor_ = Remap(anchor_, transform, shift);
  Changed();
}

// A pin's box depends on resource_name_, which SelectIconCell sets after SelectIcon has already
// placed the box. The extra SetIconBox call places it again once the resource is known.
qvxPinAnnotation::qvxPinAnnotation(const qvxAnnotationTransform& transform)
    : qvxBitmapAnnotation(transform) {
  SelectIcon(std::string(kIcons[0].name));
  SetIconBox();
}

qvxPinAnnotation::qvxPinAnnotation(const TiXmlElement& element,
                                   const qvxAnnotationTransform& transform)
    : qvxBitmapAnnotation(element, transform) {
  // The bitmap's constructor placed the box by its own rule; a pin's follows its resource.
  SetIconBox();
}

bool qvxPinAnnotation::HitTestShape(qvxPointF point, float /*tolerance*/) const {
  return IsNearAnchor(point);
}

// Place marks stand centred over the anchor, with a box of -12, -24, 12, 0. Pins and flags start
// at the anchor and extend to the right, with a box of 0, -24, 24, 0. The alignment code changes
// with the box and is what GetLabelPosition hands out.
void qvxPinAnnotation::SetIconBox() {
  if (resource_name_.find("annoLoc") != std::string::npos) {
    alignment_ = 4;
    icon_box_ = {-(icon_width_ / 2), -icon_height_, icon_width_ / 2, 0};
  } else {
    alignment_ = 2;
    icon_box_ = {0, -icon_height_, icon_width_, 0};
  }
}

qvxCountAnnotation::qvxCountAnnotation(const qvxAnnotationTransform& transform)
    : qvxBitmapAnnotation(transform) {
  // Entry 10 is "bluecount2"; the index must follow any change in the order of kIcons.
  SelectIcon(std::string(kIcons[10].name));
}

qvxCountAnnotation::qvxCountAnnotation(const TiXmlElement& element,
                                       const qvxAnnotationTransform& transform)
    : qvxBitmapAnnotation(element, transform) {
  // The icon follows the colour, not the XML: the packed 0xff0000 is pure blue.
  SelectIcon(colour_ == qvxColor(uint32_t{0xff0000}) ? "redcount2" : "bluecount2");
}

bool qvxCountAnnotation::HitTestShape(qvxPointF point, float /*tolerance*/) const {
  return IsNearAnchor(point);
}
