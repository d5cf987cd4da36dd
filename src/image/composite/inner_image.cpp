/*
 * Keeps a plain pointer for access beside a unique_ptr that is filled only when the image is
 * owned.
 */
#include "image/composite/inner_image.h"

#include <string>

#include "image/image_exception.h"

// owned_ is declared before image_, so the pointer is read after the move.
qvxInnerImage::qvxInnerImage(std::unique_ptr<qvxImage> owned)
    : owned_(std::move(owned)), image_(owned_.get()) {}

qvxImage& qvxInnerImage::Get(const qvxLightweightImage& outer, std::string_view operation) const {
  if (!image_) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            std::string(outer.GetClassName()) + "::" + std::string(operation));
  }
  return *image_;
}

void qvxInnerImage::Reset() {
  image_ = nullptr;
  owned_.reset();
}
