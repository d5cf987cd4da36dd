/*
 * Draws an image whole through its ScaleFromROIToROI, straight into a destination that already has
 * a size, or else through a raw region that is finished after drawing.
 */
#include "image/composite/whole_image.h"

#include "image/raw_buffer_image.h"

void qvxDrawWholeImage(qvxImage& image, qvxWritableImage& destination, const qvxOptions& options) {
  if (destination.IsInitialised()) {
    image.ScaleFromROIToROI(destination, image.GetBounds(), destination.GetBounds(), options);
    return;
  }
  qvxRawRegion region =
      destination.GetRawRegion(image.GetCompatiblePixelFormats(), image.GetBounds(),
                               image.GetColourManager(), image.GetPixelSize(), options);
  // Bounds to bounds, so nothing is scaled.
  image.ScaleFromROIToROI(region.Buffer(), image.GetBounds(), image.GetBounds(), options);
  region.Finish();
}
