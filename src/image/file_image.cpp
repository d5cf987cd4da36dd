#include "image/file_image.h"

#include "foundation/filename.h"
#include "image/property_keys.h"

qvxFileImage::~qvxFileImage() { file_.reset(); }

std::string qvxFileImage::GetFilename() const { return file_ ? file_->GetName() : std::string(); }

void qvxFileImage::Close() {
  // The file goes whether or not the image became initialised, so that a failed open leaks
  // nothing.
  file_.reset();
  qvxImage::Close();
}

void qvxFileImage::SetFile(std::unique_ptr<qvxFile> file) {
  file_ = std::move(file);
  if (file_) SetMetadata(qvxImageKey::kTitle, qvxVariant(qvxFilename(file_->GetName()).GetTitle()));
}
