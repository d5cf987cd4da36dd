// Writes the slides on which the example host's output is compared between the Linux and the
// Windows builds: a qvxi slide of two levels and a tiled SVS slide with a reduced level, label
// and overview. Built for the host that writes them, so that the Windows build needs no
// fixtures of its own at run time.
// Usage: qvx_example_slides FOLDER   (writes FOLDER/scan.qvxi and FOLDER/tiles.svs)

#include <cstdio>
#include <exception>
#include <string>

#include "support/example_slides.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  try {
    WriteExampleQvxi(folder + "/scan.qvxi", 1536, 1024, 61);
    WriteExampleSvs(folder + "/tiles.svs", 63);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Cannot write the slides: %s\n", error.what());
    return 1;
  }
  return 0;
}
