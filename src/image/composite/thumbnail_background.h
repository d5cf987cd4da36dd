// The background colour of a large composite, estimated on a thumbnail whose longer side is 128
// pixels rather than on the whole image.

#pragma once

#include "foundation/color.h"
#include "image/image.h"

// Checks "CalculateBackground" on the image, resizes it into the thumbnail (default pixel format)
// and answers the thumbnail's own estimate.
qvxColor qvxThumbnailBackground(qvxImage& image, const qvxOptions& options);

// The thumbnail's size: the longer side 128, the shorter in proportion (at least 1).
qvxSize qvxThumbnailSize(qvxSize size);
