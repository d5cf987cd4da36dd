// The stored JPEG streams of a Mirax slide (tiles of the zoom levels, scan-data images): each a
// byte range of a data file whose size and colour the key file gives, so no header is read
// until pixels are needed.

#pragma once

#include <memory>

#include "foundation/io/file.h"
#include "image/geometry.h"
#include "image/image.h"

// How the stored samples are to be read.
enum class qvxMrxsJpegColour { kRgb, kBgr, kYCbCr };

std::unique_ptr<qvxImage> qvxMrxsStoredJpeg(std::unique_ptr<qvxFile> region, qvxSize size,
                                            qvxMrxsJpegColour colour);
