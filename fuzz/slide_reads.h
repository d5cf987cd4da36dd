// What the slide fuzzers ask of an opened image, through the C functions as a host would: its
// information and metadata, regions at several scales and formats, and its associated pictures.
// Every answer is read and dropped; only a crash, a leak or a hang is a finding.

#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "qvxread.h"

namespace fuzz {

// A zero-terminated UTF-8 text for the library, which the fuzzers switch to UTF-8 once.
inline const void* Text(const char* text) { return text; }

inline void UseUtf8() {
  static const bool once = qvxrSetOption(QVXR_OPTION_TEXT_ENCODING, QVXR_TEXT_UTF8) == 0;
  (void)once;
}

// A request freed on scope exit.
class Request {
 public:
  explicit Request(int32_t type) : id_(qvxrCreateRequest(type)) {}
  ~Request() { qvxrFreeRequest(id_); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  Request& Set(const char* name, int32_t value) {
    qvxrSetRequestInt(id_, Text(name), value);
    return *this;
  }
  Request& Set(const char* name, const char* value) {
    qvxrSetRequestString(id_, Text(name), Text(value));
    return *this;
  }
  Request& SetPointer(const char* name, void* value) {
    qvxrSetRequestPointer(id_, Text(name), value);
    return *this;
  }
  Request& Set64(const char* name, int64_t value) {
    qvxrSetRequestInt64(id_, Text(name), value);
    return *this;
  }
  int32_t Execute() { return qvxrExecuteRequest(id_); }
  int32_t Int(const char* name) { return qvxrGetRequestInt(id_, Text(name)); }
  int64_t Int64(const char* name) { return qvxrGetRequestInt64(id_, Text(name)); }
  std::string String(const char* name) {
    const void* text = qvxrGetRequestString(id_, Text(name));
    return text ? static_cast<const char*>(text) : "";
  }
  void* Pointer(const char* name) { return qvxrGetRequestPointer(id_, Text(name)); }

 private:
  int32_t id_;
};

// Touches every byte of a returned buffer, so that the sanitizers see uninitialised or short ones.
inline void ReadBuffer(Request& request) {
  const auto* bytes = static_cast<const uint8_t*>(request.Pointer("imagebuffer"));
  const int64_t size = request.Int64("buffersize");
  if (bytes == nullptr || size <= 0) return;
  volatile uint8_t sum = 0;
  for (int64_t i = 0; i < size; ++i) sum = sum + bytes[i];
}

struct Region {
  int32_t left, top, source_width, source_height, width, height;
  const char* format;
  int32_t angle;
};

inline void ReadImage(int32_t image) {
  Request info(QVXR_REQUEST_IMAGE_INFO);
  info.Set("ImageID", image);
  if (info.Execute() != 0) return;
  const int32_t width = info.Int("width");
  const int32_t height = info.Int("height");
  const int32_t planes = info.Int("nozlayers");
  info.String("zlayers");
  info.String("lens");

  for (const char* name : {"qvxImage.Format", "qvxImage.Lens", "qvxImage.CreationDateTime",
                           "qvxImage.Description", "qvxImage.Barcode", "qvxImage.NoSubImages",
                           "qvxImage.FocusPoint", "qvxImage.ColourProfile"}) {
    Request metadata(QVXR_REQUEST_METADATA);
    metadata.Set("ImageID", image).Set("metadataname", name);
    if (metadata.Execute() == 0) metadata.String("value");
  }

  if (width > 0 && height > 0) {
    const int32_t small_width = width < 192 ? width : 192;
    const int32_t small_height = height < 192 ? height : 192;
    const Region regions[] = {
        // The whole image small, which reads the smallest level.
        {0, 0, width, height, 48, 48, "RGB", 0},
        // A corner at full scale, and across the far edge into the background.
        {0, 0, small_width, small_height, small_width, small_height, "BGR", 0},
        {width - small_width / 2, height - small_height / 2, small_width, small_height,
         small_width / 2 + 1, small_height / 2 + 1, "Y", 0},
        // Halved and eighthed, JPEG, rotated.
        {width / 3, height / 3, small_width, small_height, small_width / 2 + 1,
         small_height / 2 + 1, "JPEG", 0},
        {0, 0, width / 2 + 1, height / 2 + 1, 40, 30, "RGB", 90},
    };
    for (const Region& r : regions) {
      Request region(QVXR_REQUEST_REGION);
      region.Set("ImageID", image)
          .Set("left", r.left)
          .Set("top", r.top)
          .Set("sourcewidth", r.source_width)
          .Set("sourceheight", r.source_height)
          .Set("width", r.width)
          .Set("height", r.height)
          .Set("format", r.format);
      if (r.angle != 0) region.Set("angle", r.angle);
      if (planes > 1) region.Set("zindex", planes - 1);
      if (region.Execute() == 0) ReadBuffer(region);
    }
  }

  for (const char* name : {"qvxImage.SlideImage", "qvxImage.LabelImage", "qvxImage.BlobMap",
                           "qvxImage.MacroImage", "qvxImage.Thumbnail"}) {
    for (const char* format : {"RGB", "JPEG"}) {
      Request associated(QVXR_REQUEST_ASSOCIATED_IMAGE);
      associated.Set("ImageID", image).Set("metaimagename", name).Set("format", format);
      if (associated.Execute() == 0) ReadBuffer(associated);
    }
  }
}

inline void CloseImage(int32_t image) {
  Request close(QVXR_REQUEST_CLOSE_IMAGE);
  close.Set("ImageID", image).Execute();
}

}  // namespace fuzz
