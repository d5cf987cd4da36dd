// The decoders behind CZI sub-blocks, one per compression the library reads.

#include "formats/czi/czi_subblock_image.h"
#include "formats/plain/raw_file_image.h"
#include "image/image_exception.h"

// Takes the raw number from the file, so values without an enumerator are expected and answer
// false. The cases must match those of qvxCreateCziPixelImage, which throws for what is refused
// here.
bool qvxCziCompressionSupported(int32_t compression) {
  switch (static_cast<qvxCziCompression>(compression)) {
    case qvxCziCompression::kUncompressed:
      return true;
    default:
      return false;
  }
}

// The image takes ownership of the region holding the sub-block's pixel bytes.
std::unique_ptr<qvxImage> qvxCreateCziPixelImage(qvxCziCompression compression,
                                                 std::unique_ptr<qvxFile> region, qvxSize size,
                                                 const qvxPixelFormat& format) {
  switch (compression) {
    case qvxCziCompression::kUncompressed:
      return std::make_unique<qvxRawFileImage>(std::move(region), size, format);
    default:
      throw qvxImageException(qvxImageErrorCode::kUnsupportedFile, "qvxCreateCziPixelImage");
  }
}
