// qvxTiffReader::CreateImage: the one place where a TIFF directory becomes pixels. It reads the
// size and layout, finds the strips or tiles, makes one tile image per strip or tile by its
// compression, joins them into a tiled image, and stores the descriptive tags and the physical
// size.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "formats/plain/lzw_file_image.h"
#include "formats/plain/raw_file_image.h"
#include "formats/tiff/placeholder_tile.h"
#include "formats/tiff/tiff_reader.h"
#include "formats/tiff/tiff_tags.h"
#include "formats/tiff/tiff_tile_assembly.h"
#include "foundation/date_parsers.h"
#include "foundation/format.h"
#include "image/image_exception.h"
#include "image/property_keys.h"

namespace {

constexpr uint64_t kAllRowsInOneStrip = 0xFFFFFFFF;  // the standard's default RowsPerStrip
constexpr double kNanometresPerInch = 25400000.0;
constexpr double kNanometresPerCentimetre = 10000000.0;

// The pixel grid of a directory. A strip is treated as a tile as wide as the image, so strips
// always form one column and the later code needs a single loop for both kinds.
struct Geometry {
  uint32_t compression = 0;
  qvxSize size;
  int32_t channels = 1;
  qvxSize tile;
  bool strips = true;
  int64_t rows = 0;
  int64_t columns = 0;
};

// Offset from the start of the file and length in bytes. A length of 0 marks a strip or tile
// without data.
struct TileLocation {
  uint64_t offset = 0;
  uint64_t byte_count = 0;
};

// Where the strips or tiles are, and what the directory says of them.
struct Layout {
  Geometry geometry;
  // Row by row: the tile at (row, column) is at row * columns + column.
  std::vector<TileLocation> tiles;
  // True when one tile has exactly the image's size, so that it can serve as the image itself.
  bool single = false;
  // Why uncompressed or LZW samples cannot be shown, if they cannot.
  std::optional<qvxPlaceholderTile::Failure> unsupported;
};

// Rounds up, for a >= 0 and b > 0: 1000 rows in strips of 300 give 1299 / 300 = 4. In 64 bits the
// sum cannot overflow for 32-bit sizes.
int64_t CeilDivide(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Settles size, channels and grid before any location is read. It throws on sizes that are not
// positive, so the divisions at its end and the loops in CreateImage can rely on at least one row
// and one column.
Geometry ReadGeometry(qvxTiffReader& reader) {
  Geometry g;
  // Absent, the standard's default: no compression (TIFF 6.0 section 8).
  const qvxVariant compression = reader.GetTagValue(qvxTiffTag::kCompression);
  g.compression = compression.IsEmpty() ? qvxTiffCompression::kNone
                                        : static_cast<uint32_t>(compression.ToInt());
  g.size.height = reader.GetTagValue(qvxTiffTag::kImageLength).ToInt();
  g.size.width = reader.GetTagValue(qvxTiffTag::kImageWidth).ToInt();
  g.channels = reader.GetTagValue(qvxTiffTag::kSamplesPerPixel).ToInt();
  if (g.channels == 0) g.channels = 1;
  if (g.channels != 1 && g.channels != 3) {
    throw qvxImageException(qvxImageErrorCode::kUnsupportedFile, "image must have 1 or 3 channels");
  }
  if (g.size.width <= 0 || g.size.height <= 0) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, "width and/or height not specified");
  }

  const qvxVariant rows_per_strip = reader.GetTagValue(qvxTiffTag::kRowsPerStrip);
  const int64_t strip_rows = rows_per_strip.ToInt64();
  // A RowsPerStrip other than 0 decides for strips, even if tile tags are present too. With 0, the
  // tags in the next branches decide.
  if (strip_rows != 0) {
    // Any count of rows beyond the image, 2^32 - 1 among them, is all rows in one strip.
    const auto rows = static_cast<uint64_t>(strip_rows);
    g.tile = {g.size.width,
              rows >= static_cast<uint64_t>(g.size.height) || rows == kAllRowsInOneStrip
                  ? g.size.height
                  : static_cast<int32_t>(rows)};
    if (strip_rows < 0) g.tile.height = g.size.height;
  } else if (reader.GetIFD().HasTag(qvxTiffTag::kTileWidth) ||
             !reader.GetIFD().HasTag(qvxTiffTag::kStripOffsets)) {
    // A directory with neither TileWidth nor StripOffsets also comes here, and fails below for
    // want of a tile size.
    g.strips = false;
    g.tile = {reader.GetTagValue(qvxTiffTag::kTileWidth).ToInt(),
              reader.GetTagValue(qvxTiffTag::kTileLength).ToInt()};
    if (g.tile.width <= 0 || g.tile.height <= 0) {
      throw qvxImageException(qvxImageErrorCode::kInvalidFile, "tile size not specified");
    }
  } else {
    // Strips without RowsPerStrip: the standard's default of one strip.
    g.tile = g.size;
  }
  // Tiles at the right and bottom may reach past the image: 1000 x 700 pixels in tiles of 256 x
  // 256 give 4 columns and 3 rows.
  g.rows = CeilDivide(g.size.height, g.tile.height);
  g.columns = CeilDivide(g.size.width, g.tile.width);
  return g;
}

// Gives one location per grid cell and sets `single`. Offsets and byte counts come from two
// parallel arrays, joined by index.
std::vector<TileLocation> ReadTileLocations(qvxTiffReader& reader, const Geometry& g,
                                            bool& single) {
  const uint16_t offset_tag = g.strips ? qvxTiffTag::kStripOffsets : qvxTiffTag::kTileOffsets;
  const uint16_t count_tag = g.strips ? qvxTiffTag::kStripByteCounts : qvxTiffTag::kTileByteCounts;
  const uint64_t n = static_cast<uint64_t>(g.rows) * static_cast<uint64_t>(g.columns);
  // A lone tile larger than the image, such as 256 x 256 for 100 x 100 pixels, has n == 1 but is
  // not single: its location is read as one value, yet it still goes through the assembly, which
  // is given the image's size.
  single = g.tile == g.size;
  if (single || n == 1) {
    return {{static_cast<uint64_t>(reader.GetTagValue(offset_tag).ToInt64()),
             static_cast<uint64_t>(reader.GetTagValue(count_tag).ToInt64())}};
  }
  // A grid larger than any tag can describe fails as a count mismatch, before anything of its
  // size is allocated.
  const auto expected = static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
  if (n > UINT32_MAX) {
    throw qvxImageException(qvxImageErrorCode::kTiff, "incorrect number of elements in TIFF tag");
  }
  const std::vector<uint64_t> offsets = reader.ReadTagArray(offset_tag, true, expected);
  const std::vector<uint64_t> counts = reader.ReadTagArray(count_tag, true, expected);
  std::vector<uint64_t> offset_highs, count_highs;
  // Not tested for null: the required read of the same tag above comes first.
  const qvxTiffTagEntry* offset_entry = reader.FindTag(offset_tag);
  // Values of an 8-byte type are already complete. For narrower ones, the upper 32 bits of tile
  // positions may be kept in separate tags, where tag number 0 means there is none. Strips have no
  // such tags.
  if (qvxTiffTypeSize(offset_entry->type) != 8) {
    const qvxTiffOffsetHighTags high_tags =
        g.strips ? qvxTiffOffsetHighTags{} : reader.GetOffsetHighTags();
    if (high_tags.offsets) offset_highs = reader.ReadTagArray(high_tags.offsets, false, expected);
    if (high_tags.byte_counts) {
      count_highs = reader.ReadTagArray(high_tags.byte_counts, false, expected);
    }
  }
  std::vector<TileLocation> tiles(offsets.size());
  for (size_t i = 0; i < tiles.size(); ++i) {
    tiles[i].offset = offsets[i];
    tiles[i].byte_count = counts[i];
    // A high word of 1 with a low word of 0x10 gives 0x100000010, a position beyond 4 GB.
    if (!offset_highs.empty()) tiles[i].offset |= offset_highs[i] << 32;
    if (!count_highs.empty()) tiles[i].byte_count |= count_highs[i] << 32;
  }
  return tiles;
}

// The reader shows uncompressed and LZW samples only as 8-bit interleaved grey or RGB; anything
// else would come out as noise, so its pixels fail instead.
std::optional<qvxPlaceholderTile::Failure> CheckSampleLayout(qvxTiffReader& reader,
                                                             const Geometry& g) {
  const auto unsupported = [](const char* what) {
    return qvxPlaceholderTile::Failure{qvxImageErrorCode::kUnsupportedFile, what};
  };
  // BitsPerSample defaults to 1 (TIFF 6.0 section 8).
  const std::vector<uint64_t> bits = reader.ReadTagArray(qvxTiffTag::kBitsPerSample, false, 0);
  // A single sample of another depth is enough to refuse: 8, 8, 16 fails as a whole.
  if (bits.empty() || std::any_of(bits.begin(), bits.end(), [](uint64_t b) { return b != 8; })) {
    return unsupported("only 8 bits per sample are supported");
  }
  const qvxVariant planar = reader.GetTagValue(qvxTiffTag::kPlanarConfiguration);
  // With one channel there is just one plane, so the tag makes no difference. Where it is missing,
  // samples count as interleaved, the standard's default.
  if (g.channels > 1 && planar.HasValue() && planar.ToInt64() != 1) {
    return unsupported("separate colour planes are not supported");
  }
  const qvxVariant photometric = reader.GetTagValue(qvxTiffTag::kPhotometric);
  if (photometric.HasValue()) {
    const int64_t p = photometric.ToInt64();
    // One channel may also be inverted grey or palette indexes, which would show wrong tones if
    // drawn as plain grey. A directory without the tag is accepted as it is.
    const bool grey = g.channels == 1 && p == qvxTiffPhotometric::kBlackIsZero;
    const bool rgb = g.channels == 3 && p == qvxTiffPhotometric::kRgb;
    if (!grey && !rgb) {
      // The formatted string is a temporary. It lives until the end of this statement, by which
      // time the lambda has copied the text into the Failure.
      return unsupported(
          qvxFormat("photometric interpretation %lld is not supported", static_cast<long long>(p))
              .c_str());
    }
  }
  return {};
}

// True for horizontal differencing, where a sample is stored as its difference from the same
// channel's sample to the left: grey values 10, 12, 15 are stored as 10, 2, 3. Any value but 1 and
// 2 throws, which ends the opening of the directory, unlike an unsupported sample layout, which
// fails later.
bool ReadPredictor(qvxTiffReader& reader) {
  const qvxVariant predictor = reader.GetTagValue(qvxTiffTag::kPredictor);
  if (predictor.IsEmpty() || predictor.ToInt64() == 1) return false;
  if (predictor.ToInt64() != 2) {
    throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                            "Unsupported TIFF predictor (" + predictor.ToString() + ")");
  }
  return true;
}

// The bytes of a strip or tile as a file of its own, cut at the end of the file.
std::unique_ptr<qvxFileRegion> MakeRegion(qvxTiffReader& reader, const TileLocation& location) {
  const auto file_size = static_cast<uint64_t>(reader.GetFileSize());
  // The offset must not exceed the file size, or the unsigned subtraction wraps round to a huge
  // length; both callers test this first. In a file of 1000 bytes, 300 bytes at offset 900 are cut
  // to 100.
  const uint64_t length = std::min(location.byte_count, file_size - location.offset);
  // The region gets a plain pointer to the reader's file, so the file has to outlive the tiles
  // built over it.
  return std::make_unique<qvxFileRegion>(&reader.GetFile(), static_cast<int64_t>(location.offset),
                                         static_cast<int64_t>(length));
}

qvxTiffJpegTileInfo ReadJpegInfo(qvxTiffReader& reader, qvxSize tile) {
  qvxTiffJpegTileInfo info;
  info.size = tile;
  const qvxTiffTagEntry* tables = reader.FindTag(qvxTiffTag::kJpegTables);
  // The tables then stay null, which later sends the tiles through the general assembly instead of
  // the one for shared tables.
  if (!tables) return info;
  const TileLocation location{reader.ValuesPosition(*tables), tables->count};
  // Tables that the file cannot hold are a failed read, found before any byte past its end is
  // asked for.
  const auto file_size = static_cast<uint64_t>(reader.GetFileSize());
  // Offset first, then the length against what remains: offset plus length could wrap round in 64
  // bits, and the subtraction cannot go below 0 once the first test has passed.
  if (location.offset > file_size || location.byte_count > file_size - location.offset) {
    throw qvxException(qvxErrorCode::kFileRead,
                       qvxFormat("Reading %s#JPEGTables failed: the data lies beyond the end of "
                                 "the file",
                                 reader.GetFile().GetName().c_str()));
  }
  info.tables = qvxReadTiffJpegTables(MakeRegion(reader, location), tile);
  const qvxVariant photometric = reader.GetTagValue(qvxTiffTag::kPhotometric);
  if (photometric.HasValue()) {
    const int64_t p = photometric.ToInt64();
    // Grey is classed with RGB; other interpretations count as YCbCr.
    info.colour = p == qvxTiffPhotometric::kBlackIsZero || p == qvxTiffPhotometric::kRgb
                      ? qvxTiffJpegColour::kRgb
                      : qvxTiffJpegColour::kYCbCr;
  }
  return info;
}

void StoreMetadata(qvxTiffReader& reader, qvxImage& image) {
  const std::pair<uint16_t, const qvxPropertyKey*> texts[] = {
      {qvxTiffTag::kMake, &qvxImageKey::kHardwareMake},
      {qvxTiffTag::kModel, &qvxImageKey::kHardwareModel},
      {qvxTiffTag::kSoftware, &qvxImageKey::kCreator},
      {qvxTiffTag::kDateTime, &qvxImageKey::kCreationDateTime},
      {qvxTiffTag::kCopyright, &qvxImageKey::kCopyright},
      {qvxTiffTag::kImageDescription, &qvxImageKey::kDescription},
  };
  for (const auto& [tag, key] : texts) {
    qvxVariant value = reader.GetTagValue(tag);
    // Missing tags are skipped, so the image gets no empty entries for them.
    if (value.IsEmpty()) continue;
    if (tag == qvxTiffTag::kDateTime) {
      // The date is parsed and stored in the text form of the parsed value, not as the file spells
      // it.
      value = qvxVariant(qvxParseTiffDateTime(value.ToString()).GetText());
    }
    image.SetMetadata(*key, value);
  }
}

// The physical size from the resolution, centred on (0, 0); a size that does not fit the
// bounds' 32 bits leaves them unset.
void StorePhysicalBounds(qvxTiffReader& reader, qvxImage& image) {
  const qvxVariant x_resolution = reader.GetTagValue(qvxTiffTag::kXResolution);
  const qvxVariant y_resolution = reader.GetTagValue(qvxTiffTag::kYResolution);
  if (x_resolution.IsEmpty() || y_resolution.IsEmpty()) return;
  const qvxVariant unit_tag = reader.GetTagValue(qvxTiffTag::kResolutionUnit);
  // Without the tag the unit is the inch, the standard's default. Unit 1 has no absolute length:
  // the factor stays 0 and the bounds stay unset.
  const int32_t unit = unit_tag.IsEmpty() ? 2 : unit_tag.ToInt();
  double factor = 0;
  if (unit == 2) factor = kNanometresPerInch;
  if (unit == 3) factor = kNanometresPerCentimetre;
  const float x_res = x_resolution.ToFloat();
  const float y_res = y_resolution.ToFloat();
  if (factor == 0 || x_res == 0 || y_res == 0) return;
  const qvxSize size = image.GetPixelSize();
  // Pixels times nanometres per unit, divided by pixels per unit: 1000 pixels at 10000 per
  // centimetre give 1000000 nm, or 1 mm. The product and the quotient are each rounded to single
  // precision; dropping a cast can change the stored size by some nanometres.
  const auto extent = [factor](int32_t pixels, float resolution) {
    const auto product = static_cast<float>(static_cast<float>(pixels) * factor);
    return static_cast<double>(static_cast<float>(product / resolution));
  };
  const double height = extent(size.height, y_res);
  const double width = extent(size.width, x_res);
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  // Written as a negated test so that NaN is refused as well as infinity and sizes above
  // 2147483647 nm, about 2.1 m. It has to come before the rounding to 32 bits.
  if (!(std::abs(width) <= kLimit && std::abs(height) <= kLimit)) return;
  const int32_t w = qvxRound(width);
  const int32_t h = qvxRound(height);
  // Half the size lies on either side of 0: a width of 1000000 runs from -500000 to 500000. For an
  // odd width the halves differ by 1, but right minus left is still w.
  const int32_t left = -qvxRound(w * 0.5);
  const int32_t top = -qvxRound(h * 0.5);
  if (int64_t{left} + w > kLimit || int64_t{top} + h > kLimit) return;
  image.SetPhysicalBounds({left, top, left + w, top + h});
}

}  // namespace

std::unique_ptr<qvxImage> qvxTiffReader::CreateJpegTile(std::unique_ptr<qvxFileRegion> region,
                                                        const qvxTiffJpegTileInfo& info,
                                                        qvxImage* prototype) {
  return qvxCreateTiffJpegTile(std::move(region), info, prototype);
}

// Runs in three stages: read what holds for the whole directory, build one image per grid cell,
// then join the cells and attach metadata. Damage confined to one tile's position becomes a
// placeholder that fails when its pixels are asked for, so the rest stays usable; an invalid
// directory throws here.
std::unique_ptr<qvxImage> qvxTiffReader::CreateImage(bool throw_on_unsupported) {
  Layout layout;
  Geometry& g = layout.geometry;
  g = ReadGeometry(*this);
  const std::string file_name = file_.GetName();
  const uint32_t scheme = g.compression;
  const bool samples = scheme == qvxTiffCompression::kNone || scheme == qvxTiffCompression::kLzw;
  // Checked for raw and LZW samples alone, since these are drawn by the layout the tags state; the
  // other schemes are left to their codecs.
  if (samples) layout.unsupported = CheckSampleLayout(*this, g);
  // Samples that cannot be shown need no locations: separate planes have other counts.
  if (layout.unsupported) {
    // The grid comes from tags alone, and a few bytes can claim billions of cells. Requiring no
    // more cells than the file has bytes bounds the allocation below.
    if (static_cast<uint64_t>(g.rows * g.columns) > static_cast<uint64_t>(file_size_)) {
      throw qvxImageException(qvxImageErrorCode::kInvalidFile, "more tiles than the file holds");
    }
    layout.single = g.tile == g.size;
    // Offset 0 with a length of 1 is a made-up location: it is neither empty nor past the end, so
    // in the loop each cell passes the first two tests and gets the placeholder that carries the
    // layout's failure.
    layout.tiles.assign(static_cast<size_t>(g.rows * g.columns), {0, 1});
  } else {
    layout.tiles = ReadTileLocations(*this, g, layout.single);
  }

  bool predictor = false;
  std::optional<qvxTiffJpegTileInfo> jpeg;
  switch (scheme) {
    case qvxTiffCompression::kLzw:
      predictor = ReadPredictor(*this);
      break;
    case qvxTiffCompression::kNone:
      break;
    case qvxTiffCompression::kJpeg:
      jpeg = ReadJpegInfo(*this, g.tile);
      break;
    case qvxTiffCompression::kJpeg2000YCbCr:
    case qvxTiffCompression::kJpeg2000Rgb:
    case qvxTiffCompression::kJpeg2000:
    case qvxTiffCompression::kJpegXr:
      break;
    default:
      // Null is returned for an unknown compression only. The errors raised above, such as a bad
      // size or channel count, throw whatever the argument says.
      if (!throw_on_unsupported) return nullptr;
      throw qvxImageException(
          qvxImageErrorCode::kUnsupportedFile,
          qvxFormat("unsupported compression scheme (0x%x) found in TIFF file '%s'", scheme,
                    file_name.c_str()));
  }

  qvxTileRows rows(static_cast<size_t>(g.rows));
  qvxImage* prototype = nullptr;
  for (int64_t row = 0; row < g.rows; ++row) {
    // The last strip holds only the rows that remain (TIFF 6.0 section 3); tiles are whole.
    const int32_t remaining = g.size.height - static_cast<int32_t>(row * g.tile.height);
    // An image of 1000 rows in strips of 300 has 1000 - 900 = 100 rows left for its last strip.
    const qvxSize short_size{g.tile.width, std::min(g.tile.height, remaining)};
    rows[row].resize(static_cast<size_t>(g.columns));
    for (int64_t column = 0; column < g.columns; ++column) {
      const TileLocation& location = layout.tiles[static_cast<size_t>(row * g.columns + column)];
      const qvxSize strip_size = g.strips ? short_size : g.tile;
      std::unique_ptr<qvxImage> tile;
      // The order of the tests matters. An empty tile draws nothing, whatever its offset says, so
      // it is sorted out before the offset is compared with the file size; past both tests the
      // offset lies inside the file, as MakeRegion needs.
      if (location.byte_count == 0) {
        tile = std::make_unique<qvxPlaceholderTile>(strip_size, g.channels);
      } else if (location.offset >= static_cast<uint64_t>(file_size_)) {
        tile = std::make_unique<qvxPlaceholderTile>(
            strip_size, g.channels,
            qvxPlaceholderTile::Failure{
                qvxErrorCode::kFileRead,
                qvxFormat("a tile of TIFF file '%s' lies beyond its end", file_name.c_str())});
      } else if (layout.unsupported) {
        tile = std::make_unique<qvxPlaceholderTile>(strip_size, g.channels, layout.unsupported);
      } else {
        auto region = MakeRegion(*this, location);
        switch (scheme) {
          case qvxTiffCompression::kNone:
            tile = std::make_unique<qvxRawFileImage>(
                std::move(region), strip_size,
                qvxPixelFormat{8, static_cast<uint32_t>(g.channels), qvxPacking::kWholeBytes, 1,
                               g.channels == 1 ? qvxChannelOrder::kGrey : qvxChannelOrder::kRgb});
            break;
          case qvxTiffCompression::kLzw:
            tile = std::make_unique<qvxLZWFileImage>(std::move(region), strip_size, g.channels,
                                                     predictor);
            break;
          // `jpeg` is shared by all cells and its size is changed in place. This works because the
          // last row is built last, so no tile of full height follows.
          case qvxTiffCompression::kJpeg: {
            // Only JPEG tiles of the last row are told their shorter height.
            if (g.size.height % g.tile.height != 0 && row == g.rows - 1) jpeg->size = short_size;
            tile = CreateJpegTile(std::move(region), *jpeg, prototype);
            // The first tile built serves as prototype for the later ones. The pointer does not
            // own it; moving the tile into `rows` leaves the object where it is, so the pointer
            // stays valid through the loops.
            if (!prototype) prototype = tile.get();
            break;
          }
          case qvxTiffCompression::kJpegXr:
            tile = qvxCreateTiffJpegXrTile(std::move(region), g.tile);
            // Records on the reader that the directory uses JPEG XR.
            SetJpegXr();
            break;
          // Just the three JPEG 2000 schemes arrive here, because the first switch has already
          // turned away unknown ones. A scheme added there needs its own case here too.
          default:
            tile = qvxCreateTiffJpeg2000Tile(std::move(region), scheme, location.byte_count, g.tile,
                                             prototype);
            if (!prototype) prototype = tile.get();
        }
      }
      // In the rows a null cell stands for a tile with no data, so a codec's failure has to be
      // caught before it is stored as one.
      if (!tile) {
        throw qvxImageException(
            qvxErrorCode::kFileRead,
            qvxFormat("couldn't initialise image in TIFF file '%s'", file_name.c_str()));
      }
      rows[row][column] = std::move(tile);
    }
  }

  std::unique_ptr<qvxImage> image;
  if (layout.single) {
    // The tile becomes the image without a wrapper, and the metadata and bounds below are set on
    // it directly.
    image = std::move(rows[0][0]);
  } else if (jpeg && jpeg->tables) {
    image = qvxCreateTiledJpegImage(std::move(rows), g.size, jpeg->tables);
  } else {
    image = qvxAssembleTiles(std::move(rows), g.size);
  }
  StoreMetadata(*this, *image);
  // Comes after the joining because the extent is worked out from the finished image's pixel size,
  // not from a tile's.
  StorePhysicalBounds(*this, *image);
  return image;
}
