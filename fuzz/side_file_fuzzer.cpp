// The annotation side file of a file image: the input is the side file beside a slide, which two
// images of the slide list, add to, change and delete from, each step free to fail with an
// exception. Every step reads the file afresh and every change takes the lock. A record once
// saved must be listed again, its white space kept.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "annotations/annotation_state.h"
#include "foundation/exception.h"
#include "foundation/io/local_file.h"
#include "image/file_image.h"
#include "image/property_keys.h"
#include "tests/support/slide_stub.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "qvx-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
    slide = (path / "slide.qvxi").string();
    std::ofstream(slide, std::ios::binary) << "slide";
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
  std::string slide;
};

template <typename Step>
void Try(Step step) {
  try {
    step();
  } catch (const qvxException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const Folder folder;
  const std::string side = folder.slide + ".qvxa";
  {
    std::ofstream out(side, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  // The first byte picks the frame: pixels, or nanometres with a lens.
  SlideStub image(folder.slide, (data[0] & 1) ? 20.0f : 0.0f);
  const qvxPhysicalInfo info = image.GetPhysicalInfo();
  const qvxAnnotationTransform transform{
      {info.centre_x, info.centre_y, info.nm_per_pixel_x, info.nm_per_pixel_y}, info.lens};

  // Another viewer of the same slide, whose saves land between this one's listing and saving.
  SlideStub other(folder.slide, (data[0] & 2) ? 20.0f : 0.0f);

  qvxAnnotationList listed;
  Try([&] { listed = image.GetAnnotations(); });
  Try([&] { other.SaveAnnotation(CircleState(" other  viewer ", 5, transform)); });
  for (const auto& state : listed) {
    if (state->annotation) {
      state->annotation->GetBounds();
      state->annotation->GetLengthLabel();
      state->annotation->GetBoundsArea();
    }
  }
  std::string saved;
  Try([&] { saved = image.SaveAnnotation(CircleState("\tfuzz  ", 10, transform)); });
  if (!saved.empty()) {
    // What was just written is whole XML of our own and holds the new record once; only a
    // record of the input that cannot be read (a number beyond 32 bits) may stop the listing.
    qvxAnnotationList again;
    bool listed_again = false;
    Try([&] {
      again = other.GetAnnotations();
      listed_again = true;
    });
    int found = listed_again ? 0 : 1;
    for (const auto& state : again) {
      if (state->id == saved) {
        ++found;
        if (state->title != "\tfuzz  ") std::abort();
      }
    }
    if (found != 1) std::abort();
  }
  if (!listed.empty()) {
    Try([&] {
      qvxAnnotationState changed = CircleState("fuzz", 30, transform);
      changed.id = listed.front()->id;
      image.SaveAnnotation(changed);
    });
    Try([&] { image.DeleteAnnotation(listed.back()->id); });
  }
  Try([&] { image.GetAnnotations(); });
  Try([&] {
    qvxAnnotationList all = other.GetAnnotations();
    other.DeleteAnnotations(all);
  });
  std::error_code ignored;
  fs::remove(side, ignored);
  return 0;
}
