// The bounds of a rectangle of the region request rotated about the origin, rounded half away
// from zero as every coordinate conversion is.

#pragma once

#include "image/geometry.h"

// The bounding rectangle of the four corners rotated by the angle in degrees, each corner rounded.
qvxRect qvxrRotateRect(const qvxRect& rect, double degrees);
