// The optimisation file of a JPEG tile set: for every MCU row of every JPEG tile, in the order in
// which the tiles are opened, a 40-byte record of the row's saved decoder state. Only the record's
// first four bytes are read, the position of the row's entropy-coded data in the tile's file,
// which lets a region read start at the row it needs.

#pragma once

#include <memory>
#include <string>

#include "foundation/io/local_file.h"
#include "image/image.h"

class qvxOptimisationFile {
 public:
  // A file that cannot be opened gives no tile any position.
  explicit qvxOptimisationFile(const std::string& path);

  // Hands the tile the positions of its MCU rows from the next records, when the tile is a JPEG
  // image; rows past the end of the file stay unknown, and so do those of every tile after a
  // read that fails.
  void InstallRowOffsets(qvxImage& tile);

 private:
  std::unique_ptr<qvxSimpleFile> file_;
};
