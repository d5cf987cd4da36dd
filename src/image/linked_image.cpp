#include "foundation/net/link_file.h"
#include "image/file_types.h"
#include "image/image_exception.h"
#include "image/image_factory.h"

namespace {

[[noreturn]] void ThrowInvalidFile(const std::string& info) {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile, info);
}

}  // namespace

std::unique_ptr<qvxImage> qvxOpenLinkedImage(std::unique_ptr<qvxFile> link_file) {
  std::unique_ptr<qvxFile> remote = qvxOpenLinkFile(*link_file, ThrowInvalidFile);
  link_file.reset();
  // The remote slide is always opened with the throw flag: a caller that asked for null gets
  // the remote file's own failure.
  return CreateImageFromFile(std::move(remote), true);
}
