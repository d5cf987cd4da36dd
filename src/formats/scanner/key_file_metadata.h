// The descriptive values that the tile sets and layer sets copy from their key file into the
// slide's metadata, as the key file stores them.

#pragma once

#include "formats/scanner/slide_key_file.h"
#include "image/image.h"

// Reference, Creator, gains, IlluminationMode, HardwareModel, HardwareSerial and
// DefaultViewingAngle under their own names, ExposureMultiplier as ExposureRatio, CubeName as
// FilterSetName; absent keys are not stored. DefaultGamma is 1.8 when absent.
void qvxStoreKeyFileMetadata(qvxImage& image, const qvxSlideKeyFile& keys);
