// The file-type factory: the image class for a file is chosen by the extension of its name alone,
// against an ordered table of extensions.

#pragma once

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "foundation/filename.h"
#include "foundation/io/file.h"
#include "image/image.h"

// Builds an initialised image that owns the file, or throws.
using qvxImageOpener = std::unique_ptr<qvxImage> (*)(std::unique_ptr<qvxFile> file);

struct qvxFileType {
  std::array<std::string_view, 3> extensions;  // compared without case; unused slots empty
  qvxImageOpener open = nullptr;
};

// The rows in the order they are tested. Each row's opener is defined beside its image class.
std::span<const qvxFileType> qvxFileTypes();

// The image for the file, which the new image owns. A file of no known type is released, then
// fails with 1028 naming it, or gives null without the throw flag. Failures of an opener pass
// through, the file released. Files that open files through the factory stop at a depth of 8
// with 1037.
std::unique_ptr<qvxImage> CreateImageFromFile(std::unique_ptr<qvxFile> file, bool throw_on_failure);
// CreateImageFromFile of a local file of that path.
std::unique_ptr<qvxImage> OpenImageFromPath(const qvxFilename& path, bool throw_on_failure);
