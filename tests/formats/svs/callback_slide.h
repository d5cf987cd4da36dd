// A slide held by the host in memory and handed to the library through the read callback, as a
// host application would; with the requests that read its information, regions and associated
// images back as plain pictures.

#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "api/host.h"
#include "support/picture.h"

class CallbackSlide {
 public:
  CallbackSlide(Bytes bytes, const std::string& name) : bytes_(std::move(bytes)) {
    Request open(QVXR_REQUEST_OPEN_CALLBACK);
    open.Set("filename", name).Set64("filesize", static_cast<int64_t>(bytes_.size()));
    open.SetPointer("fileid", this);
    qvxrCallbackReadFunction read = &CallbackSlide::Read;
    void* pointer;
    std::memcpy(&pointer, &read, sizeof pointer);
    open.SetPointer("callback", pointer);
    id_ = open.Execute();
    error_ = open.LastText();
  }
  ~CallbackSlide() {
    if (id_ < 1) return;
    Request close(QVXR_REQUEST_CLOSE_IMAGE);
    close.Set("ImageID", id_).Execute();
  }
  CallbackSlide(const CallbackSlide&) = delete;
  CallbackSlide& operator=(const CallbackSlide&) = delete;

  int32_t Id() const { return id_; }
  const std::string& Error() const { return error_; }
  // Reads the host refused: none may ask for bytes past the end.
  int Refused() const { return refused_; }

  // The region of the full-resolution rectangle scaled to width x height, as RGB.
  Picture Region(int left, int top, int source_width, int source_height, int width, int height) {
    Request region(QVXR_REQUEST_REGION);
    region.Set("ImageID", id_).Set("left", left).Set("top", top);
    region.Set("sourcewidth", source_width).Set("sourceheight", source_height);
    region.Set("width", width).Set("height", height).Set("format", "RGB").Set("rowalignment", 1);
    EXPECT_EQ(region.Execute(), QVXR_SUCCESS) << region.LastText();
    return PictureOfResult(region, width, height);
  }

  // An associated image ("qvxImage.LabelImage", ...) as RGB. It comes in its own layout: BGR
  // rows padded to 4 bytes.
  Picture Associated(const std::string& name) {
    Request image(QVXR_REQUEST_ASSOCIATED_IMAGE);
    image.Set("ImageID", id_).Set("metaimagename", name);
    EXPECT_EQ(image.Execute(), QVXR_SUCCESS) << image.LastText();
    Picture picture(std::max(image.Int("width"), 0), std::max(image.Int("height"), 0), 3);
    const auto* bytes = static_cast<const uint8_t*>(image.Pointer("imagebuffer"));
    const size_t stride = (picture.Stride() + 3) / 4 * 4;
    EXPECT_EQ(static_cast<size_t>(image.Int64("buffersize")), stride * picture.height);
    if (bytes == nullptr ||
        static_cast<size_t>(image.Int64("buffersize")) != stride * picture.height) {
      return picture;
    }
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* bgr = bytes + y * stride + static_cast<size_t>(x) * 3;
        uint8_t* rgb = picture.At(x, y);
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
      }
    }
    return picture;
  }

  std::string Metadata(const std::string& name) {
    Request metadata(QVXR_REQUEST_METADATA);
    metadata.Set("ImageID", id_).Set("metadataname", name);
    EXPECT_EQ(metadata.Execute(), QVXR_SUCCESS) << metadata.LastText();
    return metadata.String("value");
  }

 private:
  static uint8_t QVXR_CALL Read(void* file_id, int32_t, int32_t, qvxrCallbackReadRequest* read) {
    auto& slide = *static_cast<CallbackSlide*>(file_id);
    const size_t size = slide.bytes_.size();
    if (read->offset > size || size - read->offset < read->size) {
      ++slide.refused_;
      return 0;
    }
    std::memcpy(read->buffer, slide.bytes_.data() + read->offset, read->size);
    read->filled = 1;
    return 1;
  }

  static Picture PictureOfResult(Request& request, int width, int height) {
    Picture picture(std::max(width, 0), std::max(height, 0), 3);
    const auto* bytes = static_cast<const uint8_t*>(request.Pointer("imagebuffer"));
    const auto size = static_cast<size_t>(request.Int64("buffersize"));
    EXPECT_EQ(size, picture.samples.size());
    if (bytes != nullptr && size == picture.samples.size()) {
      std::copy(bytes, bytes + size, picture.samples.begin());
    }
    return picture;
  }

  Bytes bytes_;
  int32_t id_ = 0;
  std::string error_;
  std::atomic<int> refused_{0};
};
