// The tiles of TIFF strips and tiles whose codecs live with the JPEG, JPEG 2000 and JPEG XR
// images. The TIFF reader builds them through these functions only; each codec's side defines
// the functions of its scheme, over its own image classes, in the file named beside it.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/io/file_region.h"
#include "image/geometry.h"

class qvxImage;
struct qvxJpegTables;  // the shared tables of a JPEGTables stream, defined with the JPEG codec

// How the samples of a JPEG stream are to be taken (PhotometricInterpretation).
enum class qvxTiffJpegColour : uint32_t { kRgb = 1, kYCbCr = 3 };

// What a JPEG tile needs besides its bytes. The tables are shared by every tile of the IFD and
// live as long as the last of them.
struct qvxTiffJpegTileInfo {
  qvxSize size;
  std::shared_ptr<const qvxJpegTables> tables;
  qvxTiffJpegColour colour = qvxTiffJpegColour::kYCbCr;
};

// Rows of tile images, as a tiled image takes them; a null cell is a tile with no data.
using qvxTileRows = std::vector<std::vector<std::unique_ptr<qvxImage>>>;

// tiff_jpeg_tiles.cpp: reads the JPEGTables stream of an IFD.
std::shared_ptr<const qvxJpegTables> qvxReadTiffJpegTables(std::unique_ptr<qvxFileRegion> stream,
                                                           qvxSize tile_size);
// The tile over a JPEG stream. With a prototype (an earlier tile of the same IFD, built by this
// function) the tile may share its decoder state.
std::unique_ptr<qvxImage> qvxCreateTiffJpegTile(std::unique_ptr<qvxFileRegion> region,
                                                const qvxTiffJpegTileInfo& info,
                                                qvxImage* prototype);
// The tiled image over JPEG tiles that share tables.
std::unique_ptr<qvxImage> qvxCreateTiledJpegImage(
    qvxTileRows rows, qvxSize size, const std::shared_ptr<const qvxJpegTables>& tables);

// tiff_jpeg2000_tiles.cpp: the tile over a JPEG 2000 code stream; `compression` is the TIFF
// scheme (33003 asks for YCbCr to RGB). With a prototype, the tile shares it.
std::unique_ptr<qvxImage> qvxCreateTiffJpeg2000Tile(std::unique_ptr<qvxFileRegion> region,
                                                    uint32_t compression, uint64_t byte_count,
                                                    qvxSize size, qvxImage* prototype);

// tiff_jpegxr_tiles.cpp: the tile over a JPEG XR stream.
std::unique_ptr<qvxImage> qvxCreateTiffJpegXrTile(std::unique_ptr<qvxFileRegion> region,
                                                  qvxSize size);
