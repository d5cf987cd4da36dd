// LZW strips decoded by the TIFF reader against libtiff's decoder, one thread, 8-bit RGB. Both
// decode every strip of the same file into one buffer of the whole picture.

#include <tiffio.h>

#include <memory>
#include <vector>

#include "comparison.h"
#include "formats/tiff/tiff_image.h"
#include "foundation/io/local_file.h"
#include "image/raw_buffer_image.h"
#include "support/picture.h"
#include "support/tiff_fixture.h"

namespace {

struct Fixture {
  // Kept because the reference opens the file again on each run.
  std::string path;
  std::unique_ptr<qvxTiffImage> image;
  std::unique_ptr<qvxRawBufferImage> ours;
  std::vector<uint8_t> theirs;
};

Contenders Race(int size, uint32_t rows_per_strip) {
  auto f = std::make_shared<Fixture>();
  f->path = TemporaryPath("lzw_bench.tif");
  TiffLayout layout;
  layout.compression = COMPRESSION_LZW;
  layout.rows_per_strip = rows_per_strip;
  WriteTiffFixture(f->path, TissuePicture(size, size), layout);
  f->image = std::make_unique<qvxTiffImage>(std::make_unique<qvxLocalFile>(f->path));
  // Same size and 8-bit RGB layout as the picture written, so the read involves no scaling.
  f->ours = std::make_unique<qvxRawBufferImage>(
      qvxSize{size, size}, qvxPixelFormat{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb});
  f->theirs.resize(static_cast<size_t>(size) * size * 3);
  Contenders contenders;
  contenders.ours = [f] {
    f->image->ScaleFromROIToROI(*f->ours, f->image->GetBounds(), f->ours->GetBounds(),
                                qvxEmptyOptions());
  };
  // libtiff's open and close fall inside the timed run, along with the strips.
  contenders.reference = [f] {
    TIFF* tiff = TIFFOpen(f->path.c_str(), "r");
    const tstrip_t strips = TIFFNumberOfStrips(tiff);
    // The decoded size of a full strip: 64 rows of 2048 RGB pixels make 393,216 bytes, and the
    // picture has 32 such strips.
    const auto strip_size = static_cast<size_t>(TIFFStripSize(tiff));
    for (tstrip_t s = 0; s < strips; ++s) {
      const size_t at = s * strip_size;
      // Strips land one after another, and the limit keeps a short last strip inside the buffer. A
      // picture of side 100 would have 19,200-byte strips, leaving 10,800 bytes for the second; at
      // 2048 every strip is full.
      TIFFReadEncodedStrip(tiff, s, f->theirs.data() + at,
                           static_cast<tmsize_t>(std::min(strip_size, f->theirs.size() - at)));
    }
    TIFFClose(tiff);
  };
  return contenders;
}

const Comparison kLzwStrips("Lzw/2048-RGB-strips-of-64", "libtiff TIFFReadEncodedStrip", 1.25,
                            [] { return Race(2048, 64); });

}  // namespace
