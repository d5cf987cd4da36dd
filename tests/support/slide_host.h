// The formats' tests as a host sees them: slides opened by path or through the read callback,
// regions and associated images read back as RGB pictures, metadata as texts.

#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/host.h"
#include "support/file_bytes.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"

namespace slide_host {

using Parameters = std::map<std::string, int32_t>;

// Opens one slide through the host requests, from a path or from bytes in memory, and gives back
// its pixels and texts in forms a test can compare. The constructor keeps the image ID, each later
// call builds its own request around that ID, and the destructor closes it. With bytes in memory
// the host fetches data through Read, which finds the object again by the file ID. Failed picture
// requests are recorded as test failures and yield an empty picture; failed queries return a
// marker value.
class Slide {
 public:
  explicit Slide(const std::string& path) {
    Request open(QVXR_REQUEST_OPEN_FILE);
    open.Set("filename", path);
    id_ = open.Execute();
    // An ID below 1 means the open failed. The text is kept for Error(), and the destructor then
    // has nothing to close.
    if (id_ < 1) error_ = open.LastText();
  }
  // Through the host's read callback, as a host holding the file in memory would; the bytes live
  // as long as the slide.
  Slide(const std::string& name, std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    Request open(QVXR_REQUEST_OPEN_CALLBACK);
    // A function pointer does not convert to void* by static_cast, so its bits are copied instead.
    qvxrCallbackReadFunction read = &Read;
    void* callback;
    std::memcpy(&callback, &read, sizeof callback);
    // The host gets the address of this object as the file ID, and Read may already run inside
    // Execute; bytes_ is filled by then, since members are initialised before the body.
    open.Set("filename", name)
        .Set64("filesize", static_cast<int64_t>(bytes_.size()))
        .SetPointer("fileid", this)
        .SetPointer("callback", callback);
    id_ = open.Execute();
    if (id_ < 1) error_ = open.LastText();
  }
  ~Slide() {
    if (id_ < 1) return;
    Request close(QVXR_REQUEST_CLOSE_IMAGE);
    close.Set("ImageID", id_).Execute();
  }
  // A copy would close the same ID a second time, and the host would still hold the address of the
  // first object.
  Slide(const Slide&) = delete;
  Slide& operator=(const Slide&) = delete;

  int32_t Id() const { return id_; }
  const std::string& Error() const { return error_; }
  // Reads of the callback that the host refused: none may ask for bytes past the end.
  int Refused() const { return refused_; }

  // A region as RGB rows (or decoded from "JPEG"); extra parameters such as "zindex".
  Picture Region(int32_t left, int32_t top, int32_t source_width, int32_t source_height,
                 int32_t width, int32_t height, const Parameters& extra = {},
                 const std::string& format = "RGB") const {
    // A row alignment of 0 matters to Output, which accepts RGB only as tightly packed rows.
    Request region(QVXR_REQUEST_REGION);
    region.Set("ImageID", id_)
        .Set("left", left)
        .Set("top", top)
        .Set("sourcewidth", source_width)
        .Set("sourceheight", source_height)
        .Set("width", width)
        .Set("height", height)
        .Set("format", format)
        .Set("rowalignment", 0);
    for (const auto& [name, value] : extra) region.Set(name, value);
    return Output(region, format);
  }
  // Source and output sizes are equal, so the region is asked for at full scale.
  Picture Whole(const Parameters& extra = {}) const {
    const int32_t w = Info("width");
    const int32_t h = Info("height");
    return Region(0, 0, w, h, w, h, extra);
  }

  Picture Associated(const std::string& name) const {
    Request request(QVXR_REQUEST_ASSOCIATED_IMAGE);
    request.Set("ImageID", id_).Set("metaimagename", name);
    // Associated pictures come as BGR rows aligned to 4 bytes.
    const int32_t code = request.Execute();
    if (code != 0) {
      ADD_FAILURE() << "request failed: " << request.LastText();
      return {};
    }
    const auto* start = static_cast<const uint8_t*>(request.Pointer("imagebuffer"));
    Picture picture(request.Int("width"), request.Int("height"), 3);
    // Rows are padded to the next multiple of 4: a width of 5 gives 15 bytes of samples and a
    // stride of 16.
    const size_t stride = (picture.Stride() + 3) / 4 * 4;
    const auto size = static_cast<size_t>(request.Int64("buffersize"));
    if (start == nullptr || size != stride * picture.height) {
      ADD_FAILURE() << "buffer of " << size << " bytes for " << picture.width << " x "
                    << picture.height;
      return {};
    }
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* bgr = start + y * stride + x * 3;
        uint8_t* rgb = picture.At(x, y);
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
      }
    }
    return picture;
  }

  int32_t Info(const std::string& name) const {
    Request info(QVXR_REQUEST_IMAGE_INFO);
    info.Set("ImageID", id_);
    if (info.Execute() != 0) return -1;
    return info.Int(name);
  }
  std::string InfoText(const std::string& name) const {
    Request info(QVXR_REQUEST_IMAGE_INFO);
    info.Set("ImageID", id_);
    if (info.Execute() != 0) return "(failed)";
    return info.String(name);
  }

  std::string Metadata(const std::string& name, const Parameters& attributes = {}) const {
    Request request(QVXR_REQUEST_METADATA);
    request.Set("ImageID", id_).Set("metadataname", name);
    for (const auto& [attribute, value] : attributes) request.Set(attribute, value);
    if (request.Execute() != 0) return "(failed: " + request.LastText() + ")";
    return request.String("value");
  }

 private:
  static uint8_t QVXR_CALL Read(void* file_id, int32_t, int32_t, qvxrCallbackReadRequest* read) {
    auto& slide = *static_cast<Slide*>(file_id);
    const std::vector<uint8_t>& bytes = slide.bytes_;
    // The offset is tested first so that the unsigned subtraction cannot wrap. Of 100 bytes, 10 at
    // offset 90 are served, while 11 there are refused and counted.
    if (read->offset > bytes.size() || bytes.size() - read->offset < read->size) {
      ++slide.refused_;
      return 0;
    }
    std::memcpy(read->buffer, bytes.data() + read->offset, read->size);
    read->filled = 1;
    return 1;
  }

  static Picture Output(Request& request, const std::string& format) {
    const int32_t code = request.Execute();
    if (code != 0) {
      ADD_FAILURE() << "request failed: " << request.LastText();
      return {};
    }
    const auto* start = static_cast<const uint8_t*>(request.Pointer("imagebuffer"));
    // The copy makes the picture independent of the request, which ends with the caller.
    const Bytes bytes(start, start + request.Int64("buffersize"));
    // A JPEG stream carries its own dimensions, so the size check below applies to raw samples
    // only.
    if (format == "JPEG") return DecodeJpegFixture(bytes);
    Picture picture(request.Int("width"), request.Int("height"), request.Int("nochannels"));
    if (picture.samples.size() != bytes.size()) {
      ADD_FAILURE() << "buffer of " << bytes.size() << " bytes for " << picture.width << " x "
                    << picture.height;
      return {};
    }
    picture.samples = bytes;
    return picture;
  }

  int32_t id_ = 0;
  std::string error_;
  std::vector<uint8_t> bytes_;
  // Atomic, so that refusals are counted correctly even if reads come from several threads.
  std::atomic<int> refused_{0};
};

inline std::vector<uint8_t> ReadFile(const std::string& path) { return ReadFileBytes(path); }

inline std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace slide_host
