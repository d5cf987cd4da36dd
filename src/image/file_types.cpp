/*
 * Holds the constant table that ties file extensions to the functions that open them, and hands it
 * out as a read-only span. Since the first matching row wins, an extension repeated further down
 * would never be reached.
 */
#include "image/file_types.h"

#include <array>

#include "image/image_factory.h"

namespace {

// Tested in this order; the first row that holds the extension builds the image.
constexpr std::array kFileTypes{
    qvxFileType{{"qvxh", "", ""}, qvxOpenLinkedImage},
    qvxFileType{{"jpg", "jpeg", ""}, qvxOpenJpegFile},
    qvxFileType{{"qvxi", "", ""}, qvxOpenQvxiFile},
    qvxFileType{{"qvxis", "", ""}, qvxOpenImageSetFile},
    qvxFileType{{"vms", "", ""}, qvxOpenVmsFile},
    qvxFileType{{"vmu", "", ""}, qvxOpenVmuFile},
    qvxFileType{{"ngr", "", ""}, qvxOpenNgrFile},
    qvxFileType{{"bmp", "dib", ""}, qvxOpenBmpFile},
    qvxFileType{{"tif", "tiff", ""}, qvxOpenTiffFile},
    qvxFileType{{"svs", "", ""}, qvxOpenSvsFile},
    qvxFileType{{"scn", "", ""}, qvxOpenScnFile},
    qvxFileType{{"png", "", ""}, qvxOpenPngFile},
    qvxFileType{{"mrxs", "", ""}, qvxOpenMrxsFile},
    qvxFileType{{"czi", "", ""}, qvxOpenCziFile},
    qvxFileType{{"jxr", "hdp", "wdp"}, qvxOpenJpegXrFile},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const qvxFileType> qvxFileTypes() { return kFileTypes; }
