// The rectangles of the region request: one centred on a point, and the bounds of one rotated
// about the origin. Both round half away from zero, as every coordinate conversion does.

#pragma once

#include "image/geometry.h"

// left = x - round(width / 2), top = y - round(height / 2), and the given size; edges beyond the
// int32 range saturate. So a size of 5
// centred on 10 spans 7 to 12, a size of 4 spans 8 to 12.
qvxRect qvxRectFromCentre(qvxPoint centre, qvxSize size);

// The bounding rectangle of the four corners rotated by the angle in degrees, each corner rounded.
qvxRect qvxrRotateRect(const qvxRect& rect, double degrees);
