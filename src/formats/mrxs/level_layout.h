// Where the stored images of one Mirax zoom level go. A scan is a grid of overlapping camera
// images, each stored as D x D grid images; zoom level L stores images of W x H pixels that each
// hold 2^L x 2^L grid images reduced by 2^L. Since every camera image lies where its own position
// says, a stored image is cut into parts that each lie inside one camera image, and each part is
// placed by its camera's position.
//
// While 2^L <= D a stored image lies inside one camera image and is cut into n x n parts of one
// grid image each (f = 1); beyond that it spans ceil(2^L / D) camera images per side, each of
// which is one part of D grid images per side (f = D), so the grid counts camera images.

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/geometry.h"

struct qvxMrxsLevelShape {
  int32_t level = 0;      // L
  int32_t divisions = 1;  // D
  int32_t images_x = 1;   // IMAGENUMBER_X
  int32_t images_y = 1;   // IMAGENUMBER_Y
  int32_t width = 1;      // W, of a stored image
  int32_t height = 1;     // H
};

// A camera image that a stored image covers: (a, b) counts camera images down and across within
// the stored image; (x0, y0) is its first grid image.
struct qvxMrxsCameraStep {
  int32_t a = 0;
  int32_t b = 0;
  int32_t x0 = 0;
  int32_t y0 = 0;
  int64_t camera = 0;  // the record in the camera-position table
};

// A part of a stored image: its rectangle there, where it lies on the level, and its cell in the
// level's grid.
struct qvxMrxsPart {
  qvxRect source;
  qvxRect placement;
  qvxPoint grid;
};

class qvxMrxsLevelLayout {
 public:
  // Levels above 30 are refused by the reader before a layout is made (2^L must fit).
  explicit qvxMrxsLevelLayout(const qvxMrxsLevelShape& shape);

  // The camera images inside the grid that the stored image of grid image `image_index` covers.
  std::vector<qvxMrxsCameraStep> Steps(int64_t image_index) const;
  // The parts of that stored image inside one camera image at `position` (level-0 pixels).
  void AddParts(const qvxMrxsCameraStep& step, int64_t image_index, qvxPoint position,
                std::vector<qvxMrxsPart>& parts) const;

  int32_t GetPartsPerSide() const { return parts_per_side_; }
  int32_t GetPartFactor() const { return part_factor_; }
  int32_t GetStepsPerSide() const { return steps_; }

 private:
  qvxMrxsLevelShape shape_;
  int32_t scale_;           // 2^L
  int32_t steps_;           // camera steps per side
  int32_t parts_per_side_;  // n
  int32_t part_factor_;     // f
};
