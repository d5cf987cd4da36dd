/*
 * Draws the pictures of two example slides from a seed and hands them to the fixture writers.
 * Reduced levels are shrunk from the full picture, so they show the same content, while label and
 * overview get pictures of their own from the following seeds. The same seed and size therefore
 * describe the same slide again.
 */
#include "support/example_slides.h"

#include <utility>
#include <vector>

#include "support/picture.h"
#include "support/qvxi_fixture.h"
#include "support/slide_tiff_fixture.h"

namespace {

SlideDirectory SvsDirectory(Picture picture, std::string description, uint32_t tile,
                            SlideCompression compression) {
  SlideDirectory directory;
  directory.picture = std::move(picture);
  directory.description = std::move(description);
  directory.tile = tile;
  directory.compression = compression;
  directory.quality = 90;
  return directory;
}

}  // namespace

void WriteExampleSvs(const std::string& path, uint32_t seed) {
  const Picture full = TissuePicture(kExampleSvsWidth, kExampleSvsHeight, 3, seed);
  WriteSlideTiff(
      path,
      {SvsDirectory(full,
                    "Aperio Image Library v10.0.51\r\n2560x1536 (256x256) JPEG/RGB Q=90|AppMag = "
                    "20|MPP = 0.4990",
                    kExampleSvsTile, SlideCompression::kJpegStreams),
       SvsDirectory(Shrink(full, 8), "2560x1536 -> 320x192 - ;Aperio Image Library", 0,
                    SlideCompression::kJpeg),
       SvsDirectory(Shrink(full, 4), "Aperio Image Library|AppMag = 20", 128,
                    SlideCompression::kJpegStreams),
       SvsDirectory(NoisePicture(120, 80, 3, seed + 1), "label 120x80", 0, SlideCompression::kLzw),
       SvsDirectory(TissuePicture(300, 100, 3, seed + 2), "macro 300x100", 0,
                    SlideCompression::kJpeg)});
}

void WriteExampleQvxi(const std::string& path, int width, int height, uint32_t seed) {
  const Picture plane = TissuePicture(width, height, 3, seed);
  std::vector<QvxiDirectory> directories(3);
  // The full level keeps the fixture's default lens and pixel size; the quarter level sets its
  // own.
  directories[0].picture = plane;
  directories[1].picture = Shrink(plane, 4);
  directories[1].lens = 10;
  directories[1].nm_per_pixel = 1000;
  directories[2].picture = TissuePicture(300, 100, 3, seed + 1);
  // The overview is told apart from the levels by a lens of -1 and by being left out of the index.
  directories[2].lens = -1;
  directories[2].indexed = false;
  WriteQvxiFixture(path, directories);
}
