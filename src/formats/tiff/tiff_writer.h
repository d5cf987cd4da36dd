// The writer of uncompressed 8-bit RGB TIFF files: little-endian classic TIFF, one directory,
// one strip, with the resolution in pixels per centimetre when the source has a physical size.

#pragma once

#include "foundation/io/file.h"
#include "image/image.h"

// Replaces the file's content with the whole source image and cuts the file after it. An image
// whose file would pass 4 GiB is code 7, before anything is written.
void qvxWriteRgbTiff(qvxFile& file, qvxImage& source);
