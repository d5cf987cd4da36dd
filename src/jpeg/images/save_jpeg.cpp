// Saving any image as a JPEG file: the image draws itself into a JPEG file image over a new local
// file, which encodes what it receives (or, for a JPEG file image, copies its stream).

#include "foundation/io/local_file.h"
#include "image/image.h"
#include "jpeg/images/jpeg_file_image.h"

void qvxImage::SaveJpeg(const std::string& path, const qvxOptions& options) {
  CheckInitialised("SaveJpeg");
  qvxJpegFileImage destination(std::make_unique<qvxLocalFile>(path));
  ConvertTo(destination, options);
}
