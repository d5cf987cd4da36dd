// The parameters that the region and associated-image requests share: colour adjustment and
// sharpening, the angle and the pixel format of raw output.

#pragma once

#include "image/options.h"
#include "image/pixel_format.h"
#include "image/raw_buffer_image.h"

class qvxImage;

struct qvxrColourParams {
  qvxColourAdjustment adjustment;
  bool sharpen = false;

  // Compared exactly: only the untouched values leave the pixels alone.
  bool IsDefaultColour() const { return adjustment == qvxColourAdjustment{}; }
};

// "gamma" equal to "default" reads the image's DefaultGamma (0 there reads as 1).
qvxrColourParams qvxrReadColourParams(const qvxOptions& parameters, qvxImage& image);
// "format" equal to "JPEG" in any case.
bool qvxrAsksForJpeg(const qvxOptions& parameters);
// Degrees in [0, 360]; "angle" equal to "default" reads the image's DefaultViewingAngle.
float qvxrReadAngle(const qvxOptions& parameters, qvxImage& image);
// The default BGR format changed by "format", "bitsperchannel" and "rowalignment"; -6 for an
// unknown format, bits outside 1 to 16 or a negative alignment. "JPEG" gives the default at once.
qvxPixelFormat qvxrReadPixelFormat(const qvxOptions& parameters);
