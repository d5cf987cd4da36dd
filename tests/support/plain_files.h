// Plain picture files written in memory: the BMP, raw tile file and PNG fixtures of the tests and
// the fuzzers' seeds.

#pragma once

#include <cstdint>

#include "support/picture.h"

// A bottom-up 24-bit bitmap of a BGR picture, rows padded to four bytes.
Bytes BitmapFile(const Picture& bgr);

// A raw tile file: a 64-byte header and `gap` bytes, then the picture cut into columns of
// `column` pixels; a remainder narrower than a column is left out.
Bytes NgrFile(const Picture& picture, uint32_t column, uint32_t gap = 0);

// An 8-bit grey or RGB PNG, by the picture's channels, written by libpng.
Bytes PngFile(const Picture& picture, bool interlaced = false);
