/*
 * Chooses an opener by the file name's extension and hands the file over to it. A local path takes
 * the same route once it is wrapped in a file object.
 */
#include "image/image_factory.h"

#include <algorithm>

#include "foundation/io/local_file.h"
#include "foundation/no_case.h"
#include "foundation/open_depth.h"
#include "image/image_exception.h"

namespace {

// The first matching row wins, so the table's order decides when two rows share an extension. The
// result points into the table.
const qvxFileType* FindFileType(std::string_view extension) {
  if (extension.empty()) return nullptr;
  for (const qvxFileType& type : qvxFileTypes()) {
    if (std::any_of(type.extensions.begin(), type.extensions.end(), [&](std::string_view known) {
          return !known.empty() && qvxEqualNoCase(known, extension);
        })) {
      return &type;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<qvxImage> CreateImageFromFile(std::unique_ptr<qvxFile> file,
                                              bool throw_on_failure) {
  const std::string name = file->GetName();
  // Lives until the opener returns, so an opener that calls the factory again, as a link file's
  // does, adds to the depth.
  qvxOpenDepthGuard depth;
  if (depth.TooDeep()) throw qvxImageException(qvxImageErrorCode::kInvalidFile, name);
  const qvxFileType* type = FindFileType(qvxFilename(name).GetExtension());
  if (!type) {
    file.reset();
    if (throw_on_failure) throw qvxImageException(qvxImageErrorCode::kUnsupportedFile, name);
    return nullptr;
  }
  return type->open(std::move(file));
}

std::unique_ptr<qvxImage> OpenImageFromPath(const qvxFilename& path, bool throw_on_failure) {
  return CreateImageFromFile(std::make_unique<qvxLocalFile>(path.GetPath()), throw_on_failure);
}
