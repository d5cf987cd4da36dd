// Any single-file format opened through the host's read callback: the first byte picks the
// extension, and so the reader; the rest is the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/callback_file.h"

namespace {

constexpr std::array kExtensions{"jpg", "tif",  "svs",  "scn",  "png",  "bmp", "czi",
                                 "ngr", "mrxs", "qvxi", "jpeg", "tiff", "dib", "jxr"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::UseUtf8();
  // A folder that does not exist, so that a format that names other files finds none.
  const std::string name =
      std::string("/nonexistent-folder/slide.") + kExtensions[data[0] % kExtensions.size()];
  fuzz::MemoryFile file{std::span(data + 1, size - 1)};
  const int32_t image = fuzz::OpenThroughCallback(name, file);
  if (image > 0) {
    fuzz::ReadImage(image);
    fuzz::CloseImage(image);
  }
  return 0;
}
