#include "image/file_types.h"

#include <array>

#include "image/image_factory.h"

namespace {

// Tested in this order; the first row that holds the extension builds the image.
constexpr std::array<qvxFileType, 1> kFileTypes{{
    {{"jpg", "jpeg", ""}, qvxOpenJpegFile},
}};

}  // namespace

std::span<const qvxFileType> qvxFileTypes() { return kFileTypes; }
