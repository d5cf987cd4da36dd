// JPEG output of the region and associated-image requests. The requests decide when JPEG is
// wanted and which road it takes; this is where the codec is reached.

#pragma once

#include <memory>

#include "foundation/buffer.h"
#include "image/geometry.h"

class qvxImage;
class qvxWritableImage;

// A destination of the given size into which a JPEG-backed image can copy its stored blocks
// without decoding them.
std::unique_ptr<qvxWritableImage> qvxrCreateJpegDestination(qvxSize size);
// The stream that a destination of qvxrCreateJpegDestination holds.
qvxBuffer qvxrTakeJpegStream(qvxWritableImage& destination);
// The whole image encoded as a JPEG stream.
qvxBuffer qvxrEncodeJpeg(qvxImage& image);
