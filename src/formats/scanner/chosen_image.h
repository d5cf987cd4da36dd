// The road of a request through the multi-file slides: the request's scale and focal plane pick
// one member image (a layer or a map), and the request goes to it in that image's own pixels.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "image/writable_image.h"
#include "image/zstack_image.h"

// Picks the member for a scale (output to source, larger axis) and a physical z; may be null.
using qvxImageChooser = std::function<qvxImage*(float scale, int32_t z)>;

// The first of the images whose "PhysicalZ" lies nearest z; null when there are none.
qvxImage* qvxNearestPlane(std::span<const std::unique_ptr<qvxImage>> images, int32_t z);

// Clips both rectangles, chooses by the clipped scale and the requested plane, divides the
// source rectangle by the slide's width over the member's and hands the request on.
void qvxScaleFromChosenImage(qvxZStackImage& slide, const qvxImageChooser& choose,
                             qvxWritableImage& destination, qvxRect source,
                             qvxRect destination_rect, const qvxOptions& options);
// The member chosen for the destination's scale resizes itself into it.
void qvxResizeChosenImage(qvxZStackImage& slide, const qvxImageChooser& choose,
                          qvxWritableImage& destination, const qvxOptions& options);
