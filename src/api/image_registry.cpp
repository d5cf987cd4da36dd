#include "api/image_registry.h"

#include <string>
#include <utility>

#include "api/exception.h"
#include "image/image.h"

namespace {

[[noreturn]] void Fail(qvxrCode code, int32_t id) { throw qvxrException(code, std::to_string(id)); }

}  // namespace

qvxrImageRegistry::qvxrImageRegistry() = default;

qvxrImageRegistry::~qvxrImageRegistry() { DestroyAll(); }

int32_t qvxrImageRegistry::Add(std::unique_ptr<qvxImage> image) {
  qvxLock lock(section_);
  const int32_t id = next_id_;
  images_[id] = Entry{std::move(image), 0};
  ++next_id_;
  return id;
}

qvxImage& qvxrImageRegistry::Acquire(int32_t id) {
  qvxLock lock(section_);
  auto found = images_.find(id);
  if (found == images_.end()) Fail(qvxrCode::kInvalidImageId, id);
  ++found->second.use_count;
  return *found->second.image;
}

void qvxrImageRegistry::Release(int32_t id) {
  qvxLock lock(section_);
  auto found = images_.find(id);
  if (found == images_.end()) Fail(qvxrCode::kInvalidImageId, id);
  if (found->second.use_count < 1) Fail(qvxrCode::kImageNotInUse, id);
  --found->second.use_count;
}

void qvxrImageRegistry::Close(int32_t id) {
  std::unique_ptr<qvxImage> closing;
  {
    qvxLock lock(section_);
    auto found = images_.find(id);
    if (found == images_.end()) Fail(qvxrCode::kInvalidImageId, id);
    if (found->second.use_count != 0) Fail(qvxrCode::kImageInUse, id);
    closing = std::move(found->second.image);
    images_.erase(found);
  }
  // An unused image is no longer reachable once its entry is gone, so it is deleted outside the
  // lock: closing a large slide does not hold up the other requests.
}

void qvxrImageRegistry::DestroyAll() {
  qvxLock lock(section_);
  images_.clear();
}

qvxrImageUse::~qvxrImageUse() {
  try {
    registry_.Release(id_);
  } catch (...) {
    // The entry cannot vanish while it is in use; nothing is left to undo.
  }
}
