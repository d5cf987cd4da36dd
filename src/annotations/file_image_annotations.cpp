// The annotation operations of every file image, on the side file beside its file.

#include <string>
#include <vector>

#include "annotations/annotation_state.h"
#include "annotations/side_file.h"
#include "annotations/side_file_document.h"
#include "image/file_image.h"
#include "image/image_exception.h"

void qvxAnnotationSideFileDeleter::operator()(qvxAnnotationSideFile* side_file) const {
  delete side_file;
}

std::string qvxFileImage::GetAnnotationFileName() const {
  return qvxAnnotationFileName(GetFilename());
}

qvxAnnotationSideFile& qvxFileImage::GetSideFile() {
  // Without a file the name would be ".qvxa" in whatever folder is current.
  const std::string slide = GetFilename();
  if (slide.empty()) {
    throw qvxImageException(qvxImageErrorCode::kAnnotationSave,
                            "the image has no file to keep annotations beside");
  }
  const std::string path = qvxAnnotationFileName(slide);
  if (!side_file_ || side_file_->GetPath() != path) {
    side_file_.reset(new qvxAnnotationSideFile(path));
  }
  return *side_file_;
}

std::string qvxFileImage::SaveAnnotation(const qvxAnnotationState& state) {
  return GetSideFile().SaveAnnotation(state);
}

qvxAnnotationList qvxFileImage::GetAnnotations() {
  qvxAnnotationSideFile& side_file = GetSideFile();
  const qvxPhysicalInfo info = GetPhysicalInfo();
  const qvxAnnotationTransform transform{
      {info.centre_x, info.centre_y, info.nm_per_pixel_x, info.nm_per_pixel_y}, info.lens};
  qvxAnnotationList list;
  for (auto& state : side_file.GetAnnotations(transform)) list.push_back(std::move(state));
  return list;
}

void qvxFileImage::DeleteAnnotation(const qvxAnnotationState& state) { DeleteAnnotation(state.id); }

void qvxFileImage::DeleteAnnotation(const std::string& id) {
  GetSideFile().DeleteAnnotations({&id, 1});
}

void qvxFileImage::DeleteAnnotations(const qvxAnnotationList& states) {
  std::vector<std::string> ids;
  ids.reserve(states.size());
  for (const auto& state : states) {
    if (state) ids.push_back(state->id);
  }
  GetSideFile().DeleteAnnotations(ids);
}
