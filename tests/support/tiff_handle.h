// libtiff's file handle, closed by its owner, and the check that turns libtiff's failures into
// exceptions: what the TIFF fixture writers and the tests that read with libtiff share.

#pragma once

#include <tiffio.h>

#include <memory>
#include <stdexcept>
#include <string>

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

inline void RequireLibtiff(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("libtiff: ") + what);
}
