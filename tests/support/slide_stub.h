// The least file image that annotations need: a file, a size and physical bounds (250 nm per
// pixel about the slide centre) and, when wanted, a lens. It draws nothing; annotations never
// ask for pixels.

#pragma once

#include <memory>
#include <string>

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
