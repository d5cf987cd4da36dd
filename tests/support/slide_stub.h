// The least file image that annotations need: a file, a size and physical bounds (250 nm per
// pixel about the slide centre) and, when wanted, a lens. It draws nothing; annotations never
// ask for pixels. Beside it, the saved view of a small circle, for the side file to store.

#pragma once

#include <memory>
#include <string>
#include <utility>

#include "annotations/annotation_state.h"
#include "annotations/circle_annotation.h"
#include "foundation/io/local_file.h"
#include "image/file_image.h"
#include "image/property_keys.h"

class SlideStub : public qvxFileImage {
 public:
  SlideStub(const std::string& path, float lens) {
    SetFile(std::make_unique<qvxLocalFile>(path));
    SetPixelSize({1000, 800});
    SetInitialised();
    SetPhysicalBounds({-125000, -100000, 125000, 100000});
    if (lens != 0) SetMetadata(qvxImageKey::kLens, qvxVariant(lens));
  }
  std::string_view GetFileTypeName() const override { return "Test Slide"; }
  std::string_view GetClassName() const override { return "SlideStub"; }
  int32_t GetNoChannels() const override { return 3; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override { return {}; }
  qvxPixelFormat GetPixelFormat() const override { return kDefaultPixelFormat; }
  int32_t GetBitsPerChannel() const override { return 8; }
  void ConvertTo(qvxWritableImage&, const qvxOptions&) override {}
  void ScaleFromROIToROI(qvxWritableImage&, qvxRect, qvxRect, const qvxOptions&) override {}
};

// A circle of radius 4 at (x, 20), in the frame of the transform, under the title.
inline qvxAnnotationState CircleState(const std::string& title, float x,
                                      const qvxAnnotationTransform& transform = {}) {
  qvxAnnotationState state(transform);
  state.title = title;
  auto circle = std::make_unique<qvxCircleAnnotation>(transform);
  circle->BeginCreate({x, 20}, qvxColor(0, 128, 255, 8), false);
  circle->DragCreate({x + 4, 20}, true, 0, 1);
  circle->EndCreate();
  state.annotation = std::move(circle);
  return state;
}
