// The geometric routines that the annotation kinds share: nearness to segments and outlines,
// line intersection, growing integer bounds, and the conversions between float annotation
// coordinates and integer nanometres.

#pragma once

#include <cstdint>
#include <span>

#include "annotations/point_list.h"
#include "image/geometry.h"

struct qvxAnnotationTransform;

// Toward zero, saturated to the int32 range; NaN gives 0.
int32_t qvxTruncateToInt32(double value);
// Toward zero, saturated to the int64 range; NaN gives 0. For measured lengths.
int64_t qvxTruncateToInt64(double value);

// True when the point lies within width / 2 of the segment from a to b.
bool qvxIsNearSegment(qvxPointF point, qvxPointF a, qvxPointF b, float width);
// True when the point lies within 6 * width of an edge; closed outlines test the closing edge
// first.
bool qvxIsNearPolyline(qvxPointF point, std::span<const qvxPointF> points, float width,
                       bool closed);
// Where the line through a and b meets the line through c and d; parallel or degenerate lines
// give the midpoint of b and c.
qvxPointF qvxLineIntersection(qvxPointF a, qvxPointF b, qvxPointF c, qvxPointF d);
// The rectangle grown by growth in each dimension about its rounded centre.
qvxRect qvxInflateBounds(const qvxRect& bounds, int32_t growth);

// round(offset + scale * p) on each axis, in single precision.
qvxPoint qvxAnnotationToPhysical(const qvxAnnotationTransform& transform, qvxPointF point);
// A point of one frame expressed in another, after shifting its nanometres.
qvxPointF qvxRemapPoint(qvxPointF point, const qvxAnnotationTransform& from,
                        const qvxAnnotationTransform& to, qvxPoint shift);

// A float coordinate in integer nanometres, truncated toward zero (as the XML stores it).
int32_t qvxTruncateToNanometres(float value, int32_t offset, float scale);
// Integer nanometres back into a float coordinate.
float qvxNanometresToCoordinate(int32_t value, int32_t offset, float scale);
