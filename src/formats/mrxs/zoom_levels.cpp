// The zoom levels of a Mirax slide, built from the index's tile records: each stored image is
// cut into parts by camera image (see level_layout.h) and each part becomes a placed tile of an
// offset-tile image.

#include <cmath>

#include "formats/mrxs/index_file.h"
#include "formats/mrxs/level_layout.h"
#include "formats/mrxs/record_list.h"
#include "formats/mrxs/stored_jpeg.h"
#include "foundation/date_parsers.h"
#include "foundation/date_time.h"
#include "foundation/format.h"
#include "foundation/no_case.h"
#include "foundation/text_list.h"
#include "image/composite/image_region.h"
#include "image/composite/offset_tile_image.h"
#include "image/image_exception.h"
#include "image/property_keys.h"

namespace {

// Four 32-bit fields: image index, offset, length and data file number.
constexpr size_t kTileRecordSize = 16;
// 2^L must fit in 32 bits with room for the grid arithmetic.
constexpr int32_t kMaxZoomLevel = 30;
// A grid is dense; one whose cells outnumber its tiles this much (and are many) is not a scan.
constexpr int64_t kMaxCellsPerTile = 16;
constexpr int64_t kAlwaysAllowedCells = int64_t{1} << 24;

[[noreturn]] void FailInvalid(const std::string& info) {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile, info);
}

struct TileEntry {
  qvxPoint grid;
  std::unique_ptr<qvxTile> tile;
};

// The comparison is exact, so any other text counts as not fluorescence.
bool IsFluorescence(const qvxMrxsSlidedat& slide_data) {
  return slide_data.GetGeneral("SLIDE_TYPE") == "SLIDE_TYPE_FLUORESCENCE";
}

void Widen(qvxRect& bounds, const qvxRect& rect) {
  bounds.left = std::min(bounds.left, rect.left);
  bounds.top = std::min(bounds.top, rect.top);
  bounds.right = std::max(bounds.right, rect.right);
  bounds.bottom = std::max(bounds.bottom, rect.bottom);
}

// An inside-out rectangle: the first Widen replaces all four edges with those of its argument. If
// nothing widens it, the width stays negative, which CreateLevelImage turns into an empty size.
constexpr qvxRect kEmptyExtent{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

// Micrometres per pixel, truncated to whole micrometres per edge, then nanometres.
int32_t ToNanometres(int32_t pixel, float micrometres_per_pixel) {
  // For example, 1001 pixels at 0.25 give 250.25, cut to 250 micrometres and returned as 250000.
  const float micrometres = std::trunc(static_cast<float>(pixel) * micrometres_per_pixel);
  return qvxRound(static_cast<double>(micrometres) * 1000.0);
}

}  // namespace

// What one level yields before its grid is built. The tiles in entries refer to images owned by
// stored_images, so the two must be kept together. The grid extent is in cells with exclusive
// right and bottom edges; bounds is in this level's pixels.
struct qvxMrxsIndex::LevelTiles {
  std::vector<TileEntry> entries;
  std::vector<std::unique_ptr<qvxImage>> stored_images;
  qvxRect grid = kEmptyExtent;
  qvxRect bounds;
};

// Reads every tile record of the current zoom level, splits its stored image by camera step and
// collects one tile per part. The first call also records the union of the placements as the
// reference bounds; later calls for other levels scale that rectangle instead of measuring their
// own tiles, so all levels cover the same area.
qvxMrxsIndex::LevelTiles qvxMrxsIndex::ReadLevelTiles() {
  const qvxMrxsHierarchyNode* zoom = slide_data_.GetZoomLevel();
  if (zoom == nullptr || zoom_level_ < 0 ||
      static_cast<size_t>(zoom_level_) >= zoom->values.size()) {
    FailInvalid(qvxFormat("Section missing (%s, level %d)",
                          std::string(qvxMrxsSlidedat::kZoomLevelName).c_str(), zoom_level_));
  }
  if (zoom_level_ > kMaxZoomLevel) FailInvalid(qvxFormat("Too many zoom levels (%d)", zoom_level_));
  const qvxMrxsHierarchyEntry& level = zoom->values[static_cast<size_t>(zoom_level_)];
  // The value's flattened index selects the root table entry, which gives the offset of the list's
  // head.
  qvxMrxsRecordList list(index_bytes_.Bytes(), RootEntry(true, level.index), kTileRecordSize);

  qvxMrxsLevelShape shape{zoom_level_,
                          divisions_,
                          images_x_,
                          images_y_,
                          qvxVariant(level.keys.Get("DIGITIZER_WIDTH")).ToInt(),
                          qvxVariant(level.keys.Get("DIGITIZER_HEIGHT")).ToInt()};
  if (shape.width < 1 || shape.height < 1) {
    FailInvalid(qvxFormat("Invalid stored image size (%d x %d) of zoom level %d", shape.width,
                          shape.height, zoom_level_));
  }
  const qvxMrxsLevelLayout layout(shape);
  const std::string format = level.keys.Get("IMAGE_FORMAT");
  qvxMrxsJpegColour colour = qvxMrxsJpegColour::kYCbCr;
  if (IsFluorescence(slide_data_)) {
    colour = slide_data_.GetGeneral("CURRENT_SLIDE_VERSION") == "2.2" ? qvxMrxsJpegColour::kBgr
                                                                      : qvxMrxsJpegColour::kRgb;
  }

  LevelTiles tiles;
  // Empty on the first call, and the reference bounds of the first level read on later ones.
  qvxRect first_bounds = first_level_bounds_.value_or(kEmptyExtent);
  std::vector<qvxMrxsPart> parts;
  qvxMrxsPage page;
  while (list.Next(page)) {
    for (int32_t r = 0; r < page.count; ++r) {
      // The cursor moves on with each read, so these four reads must stay in the order of the
      // stored fields.
      const int64_t image_index = page.records.ReadI32();
      qvxMrxsDataRecord record;
      record.offset = page.records.ReadI32();
      record.length = page.records.ReadI32();
      record.file_number = page.records.ReadI32();

      parts.clear();
      for (const qvxMrxsCameraStep& step : layout.Steps(image_index)) {
        const std::optional<qvxPoint> position = camera_positions_.Find(step.camera);
        // A camera image without a known position cannot be placed, so its share of the stored
        // image is left out while the other steps still count.
        if (!position) continue;
        layout.AddParts(step, image_index, *position, parts);
      }
      if (parts.empty()) continue;
      // Tested only once a record has parts to show, so a level in another format fails only if
      // something in it would be displayed.
      if (!qvxEqualNoCase(format, "JPEG")) {
        throw qvxImageException(
            qvxImageErrorCode::kUnsupportedFile,
            qvxFormat("unsupported compression scheme (%s) found in Mirax file '%s'",
                      format.c_str(), slide_data_.GetIndexFileName().c_str()));
      }
      // One image per stored stream; all its parts show it.
      tiles.stored_images.push_back(
          qvxMrxsStoredJpeg(OpenRecord(record), {shape.width, shape.height}, colour));
      // The reference survives growth of the vector, because the vector moves the owning pointers
      // and not the images.
      qvxImage& stored = *tiles.stored_images.back();
      for (const qvxMrxsPart& part : parts) {
        auto region = std::make_unique<qvxImageRegion>(
            stored, part.source.TopLeft(),
            qvxSize{part.source.right - part.source.left, part.source.bottom - part.source.top});
        // Only the first level read measures its placements.
        if (first_level_ == -1) Widen(first_bounds, part.placement);
        // Each cell counts as a one-by-one rectangle, so right minus left is the number of
        // columns.
        Widen(tiles.grid, {part.grid.x, part.grid.y, part.grid.x + 1, part.grid.y + 1});
        tiles.entries.push_back(
            {part.grid, std::make_unique<qvxTile>(part.placement, std::move(region))});
      }
    }
  }
  if (first_level_ == -1) {
    first_level_ = zoom_level_;
    first_level_bounds_ = first_bounds;
  }
  // The scale is a power of two relative to the first level read. With level 0 first and a right
  // edge of 4001, level 2 divides by 4 and rounds 1000.25 to 1000. A level below the first gets a
  // scale under 1, which enlarges the bounds.
  const double scale = std::ldexp(1.0, zoom_level_ - first_level_);
  tiles.bounds = {qvxRound(first_bounds.left / scale), qvxRound(first_bounds.top / scale),
                  qvxRound(first_bounds.right / scale), qvxRound(first_bounds.bottom / scale)};
  return tiles;
}

// Builds the placed-tile image of the current level. ReadLevelTiles has to come first: it throws
// when the zoom node or the level is absent, and the unchecked access to the node's values below
// depends on that.
qvxMrxsLevel qvxMrxsIndex::CreateLevelImage() {
  LevelTiles tiles = ReadLevelTiles();
  const qvxMrxsHierarchyEntry* level_value =
      &slide_data_.GetZoomLevel()->values[static_cast<size_t>(zoom_level_)];
  const float mpp_y = qvxVariant(level_value->keys.Get("MICROMETER_PER_PIXEL_Y")).ToFloat();
  const float mpp_x = qvxVariant(level_value->keys.Get("MICROMETER_PER_PIXEL_X")).ToFloat();

  qvxOffsetTileGrid grid;
  if (!tiles.entries.empty()) {
    const int64_t columns = int64_t{tiles.grid.right} - tiles.grid.left;
    const int64_t rows = int64_t{tiles.grid.bottom} - tiles.grid.top;
    const int64_t count = static_cast<int64_t>(tiles.entries.size());
    // Checked before the grid is allocated, since a few tiles with far-apart cells could otherwise
    // demand a huge one. Up to 16,777,216 cells always pass; 2,000,000 tiles raise the limit to
    // 32,000,000.
    if (rows * columns > std::max(kAlwaysAllowedCells, count * kMaxCellsPerTile)) {
      FailInvalid(qvxFormat("Mirax zoom level %d spans %lld x %lld cells for %lld tiles",
                            zoom_level_, static_cast<long long>(columns),
                            static_cast<long long>(rows), static_cast<long long>(count)));
    }
    grid.resize(static_cast<size_t>(rows));
    for (auto& row : grid) row.resize(static_cast<size_t>(columns));
    // A later entry in the same cell replaces an earlier one.
    for (TileEntry& entry : tiles.entries) {
      // Cells are counted from the extent's top left: with a left edge of 5, a tile at x 7 goes
      // into column 2. Cells that no tile reaches stay null.
      grid[static_cast<size_t>(entry.grid.y - tiles.grid.top)]
          [static_cast<size_t>(entry.grid.x - tiles.grid.left)] = std::move(entry.tile);
    }
  }
  // A level without tiles covers nothing; placements far apart cover more than a size holds.
  if (tiles.bounds.Width() < 0 || tiles.bounds.Height() < 0) tiles.bounds = {};
  if (tiles.bounds.Width() > INT32_MAX || tiles.bounds.Height() > INT32_MAX) {
    FailInvalid(qvxFormat("Mirax zoom level %d spans %lld x %lld pixels", zoom_level_,
                          static_cast<long long>(tiles.bounds.Width()),
                          static_cast<long long>(tiles.bounds.Height())));
  }
  auto image = std::make_unique<qvxOffsetTileImage>();
  image->LayoutTiles(std::move(grid), {static_cast<int32_t>(tiles.bounds.Width()),
                                       static_cast<int32_t>(tiles.bounds.Height())});
  // Unlike the pixel size, the physical bounds keep the level's left and top offset.
  image->SetPhysicalBounds(
      {ToNanometres(tiles.bounds.left, mpp_x), ToNanometres(tiles.bounds.top, mpp_y),
       ToNanometres(tiles.bounds.right, mpp_x), ToNanometres(tiles.bounds.bottom, mpp_y)});
  SetLevelMetadata(*image);
  // The stored images leave with the level, because its tiles only refer to them and the caller
  // must keep them alive as long.
  return {std::move(image), std::move(tiles.stored_images)};
}

// Copies slide-wide values from the general section and per-level values from the level's own
// section. It indexes the zoom node unchecked, so it may run only after ReadLevelTiles has
// accepted the level.
void qvxMrxsIndex::SetLevelMetadata(qvxImage& level) const {
  const qvxMrxsHierarchyEntry& value =
      slide_data_.GetZoomLevel()->values[static_cast<size_t>(zoom_level_)];
  auto general = [&](std::string_view key) { return qvxVariant(slide_data_.GetGeneral(key)); };
  auto level_key = [&](std::string_view key) { return qvxVariant(value.keys.Get(key)); };

  level.SetMetadata(qvxImageKey::kLens, general("OBJECTIVE_MAGNIFICATION"));
  level.SetMetadata(qvxImageKey::kTitle, general("SLIDE_NAME"));
  level.SetMetadata(
      qvxImageKey::kCreationDateTime,
      qvxParseMrxsDateTime(slide_data_.GetGeneral("SLIDE_CREATIONDATETIME")).GetText());
  level.SetMetadata(qvxImageKey::kHardwareModel, general("CAMERA_TYPE"));
  level.SetMetadata(qvxImageKey::kCompressionType, level_key("IMAGE_FORMAT"));
  level.SetMetadata(qvxImageKey::kJpegQuality, level_key("IMAGE_COMPRESSION_FACTOR"));
  level.SetMetadata(qvxImageKey::kBackgroundColor, level_key("IMAGE_FILL_COLOR_BGR").ToInt());
  level.SetMetadata(qvxImageKey::kDefaultViewingAngle, 90);
  // Other slides stop here, so the filter level is required of fluorescence slides only; without
  // it GetFilterLevel throws.
  if (!IsFluorescence(slide_data_)) {
    level.SetMetadata(qvxImageKey::kIlluminationMode, 0);
    level.SetMetadata(qvxImageKey::kDefaultGamma, 1.8);
    return;
  }
  level.SetMetadata(qvxImageKey::kIlluminationMode, 1);
  std::string joined;
  bool first = true;
  for (const qvxMrxsHierarchyEntry& filter : slide_data_.GetFilterLevel().values) {
    auto key = [&](std::string_view name) { return qvxVariant(filter.keys.Get(name)).ToInt(); };
    const int32_t gain = key("DIGITALGAIN");
    level.SetMetadata(qvxImageKey::kGainRed, key("COLOR_R") > 0 ? gain : 0);
    level.SetMetadata(qvxImageKey::kGainGreen, key("COLOR_G") > 0 ? gain : 0);
    level.SetMetadata(qvxImageKey::kGainBlue, key("COLOR_B") > 0 ? gain : 0);
    // Filters named A and B give "A, B".
    joined += (first ? "" : ", ") + filter.keys.Get("FILTER_NAME");
    first = false;
  }
  level.SetMetadata(qvxImageKey::kFilterSetName, joined);
  level.SetMetadata(qvxImageKey::kDefaultGamma, 1);
}
