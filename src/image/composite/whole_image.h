// ConvertTo for composites that draw by region: the whole image into the whole destination, a
// fresh destination first taking the image's size.

#pragma once

#include "image/writable_image.h"

// An uninitialised destination is given the image's size in a format of its compatible ranges;
// an initialised one receives the whole image scaled to its own size.
void qvxDrawWholeImage(qvxImage& image, qvxWritableImage& destination, const qvxOptions& options);
