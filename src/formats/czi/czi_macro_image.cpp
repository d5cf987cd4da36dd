// The macro picture of a CZI slide: its label, turned to stand upright, at the left of the
// slide's preview.

#include "formats/czi/czi_image.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

// The label is turned by 90 degrees, scaled to the preview's height and drawn at the left, while
// the preview keeps its own size at the right. A 400 x 300 label becomes 300 x 400; beside a 1600
// x 800 preview the scale is 2, so label_width is 600 and the macro is 2200 x 800.
std::unique_ptr<qvxRawBufferImage> qvxCziImage::BuildMacroImage(qvxImage& label,
                                                                qvxImage& preview) {
  // Width and height are swapped because the buffer has to fit the label after the turn.
  qvxRawBufferImage rotated({label.GetPixelHeight(), label.GetPixelWidth()},
                            label.GetPixelFormat());
  label.Rotate(rotated, 90.0, qvxEmptyOptions());
  const int32_t height = preview.GetPixelHeight();
  const float scale = static_cast<float>(height) / static_cast<float>(rotated.GetPixelHeight());
  const auto label_width =
      static_cast<int32_t>(static_cast<float>(rotated.GetPixelWidth()) * scale);
  auto macro = std::make_unique<qvxRawBufferImage>(
      qvxSize{label_width + preview.GetPixelWidth(), height}, kDefaultPixelFormat);
  rotated.ScaleFromROIToROI(*macro, rotated.GetBounds(), {0, 0, label_width, height},
                            qvxEmptyOptions());
  preview.ScaleFromROIToROI(*macro, preview.GetBounds(),
                            {label_width, 0, label_width + preview.GetPixelWidth(), height},
                            qvxEmptyOptions());
  // Records the label's rectangle within the macro, with right and bottom one past its last pixel.
  macro->SetMetadata(qvxImageKey::kLabelLeft, 0);
  macro->SetMetadata(qvxImageKey::kLabelTop, 0);
  macro->SetMetadata(qvxImageKey::kLabelRight, label_width);
  macro->SetMetadata(qvxImageKey::kLabelBottom, height);
  return macro;
}
