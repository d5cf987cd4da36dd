// Writes the slides on which the example host's output is compared between the Linux and the
// Windows builds: a qvxi slide of two levels and a tiled SVS slide with a reduced level, label
// and overview. Built for the host that writes them, so that the Windows build needs no
// fixtures of its own at run time.
// Usage: qvx_example_slides FOLDER   (writes FOLDER/scan.qvxi and FOLDER/tiles.svs)

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "support/qvxi_fixture.h"
#include "support/slide_tiff_fixture.h"

namespace {

void WriteQvxi(const std::string& path) {
  const Picture plane = TissuePicture(1536, 1024, 3, 61);
  std::vector<QvxiDirectory> directories(3);
  directories[0].picture = plane;
  directories[1].picture = Shrink(plane, 4);
  directories[1].lens = 10;
  directories[1].nm_per_pixel = 1000;
  directories[2].picture = TissuePicture(300, 100, 3, 62);
  directories[2].lens = -1;
  directories[2].indexed = false;
  WriteQvxiFixture(path, directories);
}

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

void WriteSvs(const std::string& path) {
  const Picture full = TissuePicture(2560, 1536, 3, 63);
  WriteSlideTiff(
      path,
      {SvsDirectory(full,
                    "Aperio Image Library v10.0.51\r\n2560x1536 (256x256) JPEG/RGB Q=90|AppMag = "
                    "20|MPP = 0.4990",
                    256, SlideCompression::kJpegStreams),
       SvsDirectory(Shrink(full, 8), "2560x1536 -> 320x192 - ;Aperio Image Library", 0,
                    SlideCompression::kJpeg),
       SvsDirectory(Shrink(full, 4), "Aperio Image Library|AppMag = 20", 128,
                    SlideCompression::kJpegStreams),
       SvsDirectory(NoisePicture(120, 80, 3, 64), "label 120x80", 0, SlideCompression::kLzw),
       SvsDirectory(TissuePicture(300, 100, 3, 65), "macro 300x100", 0, SlideCompression::kJpeg)});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  try {
    WriteQvxi(folder + "/scan.qvxi");
    WriteSvs(folder + "/tiles.svs");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Cannot write the slides: %s\n", error.what());
    return 1;
  }
  return 0;
}
