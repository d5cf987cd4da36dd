// The annotation operations of every file image, on the side file beside its file.

#include <optional>
#include <string>
#include <vector>

#include "annotations/annotation_state.h"
#include "annotations/side_file.h"
#include "annotations/side_file_document.h"
#include "image/file_image.h"
#include "image/image_exception.h"

namespace {

// The side file of the image's current file; none without a file, where the name would be
// ".qvxa" in whatever folder is current.
std::optional<qvxAnnotationSideFile> SideFileOf(const qvxFileImage& image) {
  const std::string slide = image.GetFilename();
  if (slide.empty()) return std::nullopt;
  return qvxAnnotationSideFile(qvxAnnotationFileName(slide));
}

}  // namespace

std::string qvxFileImage::GetAnnotationFileName() const {
  return qvxAnnotationFileName(GetFilename());
}

std::string qvxFileImage::SaveAnnotation(const qvxAnnotationState& state) {
  const std::optional<qvxAnnotationSideFile> side_file = SideFileOf(*this);
  if (!side_file) {
    throw qvxImageException(qvxImageErrorCode::kAnnotationSave,
                            "the image has no file to keep annotations beside");
  }
  return side_file->SaveAnnotation(state);
}

qvxAnnotationList qvxFileImage::GetAnnotations() {
  const std::optional<qvxAnnotationSideFile> side_file = SideFileOf(*this);
  if (!side_file) return {};
  const qvxPhysicalInfo info = GetPhysicalInfo();
  const qvxAnnotationTransform transform{
      {info.centre_x, info.centre_y, info.nm_per_pixel_x, info.nm_per_pixel_y}, info.lens};
  qvxAnnotationList list;
  for (auto& state : side_file->GetAnnotations(transform)) list.push_back(std::move(state));
  return list;
}

void qvxFileImage::DeleteAnnotation(const qvxAnnotationState& state) { DeleteAnnotation(state.id); }

void qvxFileImage::DeleteAnnotation(const std::string& id) {
  if (const std::optional<qvxAnnotationSideFile> side_file = SideFileOf(*this)) {
    side_file->DeleteAnnotations({&id, 1});
  }
}

void qvxFileImage::DeleteAnnotations(qvxAnnotationList& states) {
  if (const std::optional<qvxAnnotationSideFile> side_file = SideFileOf(*this)) {
    std::vector<std::string> ids;
    ids.reserve(states.size());
    for (const auto& state : states) {
      if (state) ids.push_back(state->id);
    }
    side_file->DeleteAnnotations(ids);
  }
  // Only once the records are gone: after a failure the caller still has the list to retry.
  states.clear();
}
