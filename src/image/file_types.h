// The openers of the file-type table, one per image class that the factory builds. Each is
// defined beside its class.

#pragma once

#include <memory>

#include "foundation/io/file.h"
#include "image/image.h"

// A link file: the remote file that it names, opened through the factory again.
std::unique_ptr<qvxImage> qvxOpenLinkedImage(std::unique_ptr<qvxFile> link_file);
std::unique_ptr<qvxImage> qvxOpenJpegFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenQvxiFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenImageSetFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenVmsFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenVmuFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenNgrFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenBmpFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenTiffFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenSvsFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenScnFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenPngFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenMrxsFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenCziFile(std::unique_ptr<qvxFile> file);
std::unique_ptr<qvxImage> qvxOpenJpegXrFile(std::unique_ptr<qvxFile> file);
