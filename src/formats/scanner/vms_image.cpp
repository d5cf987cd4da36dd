/*
 * Builds a slide from a key file that names many JPEG files, then answers each drawing request
 * from the part that suits its scale and depth. LoadVmsFile walks the planes, and for each one
 * LoadLayer assembles the tile grid and LoadMap opens the small map, so layers_ and maps_ grow in
 * step with the plane at index 0 first. StoreMetadata compares the slide's size with the first
 * map's and so has to follow that loop. Drawing passes ChooseImage to shared helpers as a
 * callback, while questions about the pixel format go to the first plane.
 */
#include "formats/scanner/vms_image.h"

#include <algorithm>
#include <optional>

#include "formats/scanner/chosen_image.h"
#include "formats/scanner/key_file_metadata.h"
#include "formats/scanner/member_images.h"
#include "formats/scanner/optimisation_file.h"
#include "foundation/format.h"
#include "image/composite/thumbnail_background.h"
#include "image/composite/tiled_image.h"
#include "image/file_types.h"
#include "image/image_exception.h"
#include "image/property_keys.h"

namespace {

// Bounds of what a key file may ask for; every tile is a file of its own.
constexpr int32_t kMaxLayers = 4096;
constexpr int64_t kMaxTiles = 1 << 20;

// Layer 0 is the plane at index 0; the others alternate below and above it: five layers give
// 0, -2, -1, 1, 2 and four give 0, -1, 1, 2.
int32_t ZIndexOf(int32_t layer, int32_t mid) {
  // `mid` is the number of planes below index 0. With five layers it is 2, so layer 1 gives 1 - 2
  // - 1 = -2 and layer 3 gives 3 - 2 = 1; the extra -1 skips index 0, which layer 0 has taken.
  if (layer == 0) return 0;
  return layer <= mid ? layer - mid - 1 : layer - mid;
}

// The tile in row r and column c of the plane with z index z; the column comes first.
std::string TileKey(int32_t z, int32_t column, int32_t row) {
  // Planes other than 0 spell out all three numbers even for their first tile: column 2, row 1 of
  // plane -1 is "ImageFile(-1,2,1)", and the same tile of plane 0 is "ImageFile(2,1)".
  if (z != 0) return qvxFormat("ImageFile(%d,%d,%d)", z, column, row);
  if (column == 0 && row == 0) return "ImageFile";
  return qvxFormat("ImageFile(%d,%d)", column, row);
}

std::string RequiredText(const qvxSlideKeyFile& keys, const std::string& key) {
  const std::optional<std::string> text = keys.Text(key);
  if (!text || text->empty()) {
    // An absent key and an empty value fail alike. The exception carries a path built from the
    // member's name, not the key file's own name as FailInvalid does.
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, keys.MemberPath(text.value_or("")));
  }
  return *text;
}

}  // namespace

qvxVmsImage::~qvxVmsImage() { qvxVmsImage::Close(); }

void qvxVmsImage::LoadVmsFile(std::unique_ptr<qvxFile> file) {
  const qvxSlideKeyFile keys(*file, false);
  const int32_t no_layers = keys.Bounded("NoLayers", 0, 0, kMaxLayers);
  const qvxSize physical{keys.Bounded("PhysicalWidth", 0, 0, INT32_MAX),
                         keys.Bounded("PhysicalHeight", 0, 0, INT32_MAX)};
  // Centring on half the size puts the slide's corner at the origin: 100 by 60 is centred on (50,
  // 30). LoadMap places the maps by these bounds, so they have to be set before the loop.
  slide_bounds_ = qvxRectFromCentre({physical.width / 2, physical.height / 2}, physical);
  // The move leaves `file` null, so the key file has to be parsed before this line.
  SetFile(std::move(file));
  const std::string optimisation_name = keys.Text("OptimisationFile").value_or("");
  std::optional<qvxOptimisationFile> optimisation;
  if (!optimisation_name.empty()) optimisation.emplace(keys.MemberPath(optimisation_name));

  const int32_t count = no_layers == 0 ? 1 : no_layers;
  // With several planes the spacing is at least 1, because 0 would give them all the same physical
  // z. A single plane gets spacing 0 and so lies at z 0.
  const int32_t spacing = count > 1 ? std::max(keys.Int("LayerSpacing", 0), 1) : 0;
  const int32_t offset = count > 1 ? keys.Int("LayerOffset", 0) : 0;
  const int32_t mid = (count - 1) / 2;
  const int64_t columns = keys.Bounded("NoJpegColumns", 1, 1, kMaxTiles);
  const int64_t rows = keys.Bounded("NoJpegRows", 1, 1, kMaxTiles);
  // The limit covers the tiles of all planes together: 1024 by 1024 tiles pass with one layer and
  // fail with two. The checks above keep the product within 2^52, so it cannot overflow 64 bits.
  if (columns * rows * count > kMaxTiles) keys.FailInvalid();
  const float wavelength = keys.Float("Wavelength", 0.0f);

  for (int32_t layer_index = 0; layer_index < count; ++layer_index) {
    const int32_t z_index = ZIndexOf(layer_index, mid);
    // Worked out in 64 bits so that the range check below sees the true value. Offset 1, index -2
    // and spacing 400 give (1 - 2) * 400 = -400.
    const int64_t physical_z = (int64_t{offset} + z_index) * spacing;
    if (physical_z < INT32_MIN || physical_z > INT32_MAX) keys.FailInvalid();
    const auto z = static_cast<int32_t>(physical_z);
    std::unique_ptr<qvxImage> layer =
        LoadLayer(keys, z_index, z, optimisation ? &*optimisation : nullptr);
    layer->SetWavelength(wavelength);
    AddPlane(z);
    // The first plane loaded is the one at index 0, and it supplies the pixel size and lens of the
    // whole slide.
    if (layers_.empty()) {
      SetPixelSize(layer->GetPixelSize());
      CopyPhysicalBounds(*layer);
      SetMetadata(qvxImageKey::kLens, layer->GetMetadata(qvxImageKey::kLens, qvxEmptyOptions()));
    }
    layers_.push_back(std::move(layer));
    LoadMap(keys, z_index, z);
    // LoadMap has just appended this plane's map, so back() is the map that belongs to `z`.
    maps_.back()->SetWavelength(wavelength);
  }
  wavelength_ = 0;

  StoreMetadata(keys);
  qvxAttachMacroImage(*this, keys);
  SetInitialised();
  // Replaces the bounds copied from the first plane with those of the whole slide.
  physical_bounds_ = slide_bounds_;
}

std::unique_ptr<qvxImage> qvxVmsImage::LoadLayer(const qvxSlideKeyFile& keys, int32_t z_index,
                                                 int32_t physical_z,
                                                 qvxOptimisationFile* optimisation) {
  // Plain look-ups are enough here, since LoadVmsFile has already held both keys to at least 1 and
  // limited their product.
  const int32_t columns = keys.Int("NoJpegColumns", 1);
  const int32_t rows = keys.Int("NoJpegRows", 1);
  qvxTileGrid grid(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      std::unique_ptr<qvxImage> tile =
          qvxOpenMemberImage(keys.MemberPath(RequiredText(keys, TileKey(z_index, c, r))));
      tile->SetMetadata(qvxImageKey::kPhysicalZ, physical_z);
      // One optimisation file serves the tiles of every plane, visited plane by plane, then row by
      // row, then by column.
      if (optimisation) optimisation->InstallRowOffsets(*tile);
      grid[static_cast<size_t>(r)].push_back(std::move(tile));
    }
  }
  auto layer = std::make_unique<qvxTiledImage>();
  layer->SetTiles(std::move(grid), {0, 0});
  layer->SetMetadata(qvxImageKey::kLens, keys.Float("SourceLens", 0.0f));
  layer->SetMetadata(qvxImageKey::kPhysicalZ, physical_z);
  return layer;
}

void qvxVmsImage::LoadMap(const qvxSlideKeyFile& keys, int32_t z_index, int32_t physical_z) {
  const std::string key = z_index == 0 ? "MapFile" : qvxFormat("MapFile(%d)", z_index);
  std::unique_ptr<qvxImage> map = qvxOpenMemberImage(keys.MemberPath(RequiredText(keys, key)));
  const qvxPoint centre = qvxRectCentre(slide_bounds_);
  // The offsets are subtracted from the slide's centre: with the centre at x 13000 and an offset
  // of 2000, the map is centred at 11000.
  const qvxPoint map_centre{centre.x - keys.Int("XOffsetFromSlideCentre", 0),
                            centre.y - keys.Int("YOffsetFromSlideCentre", 0)};
  const qvxSize size{keys.Bounded("MapPhysicalWidth", 0, 0, INT32_MAX),
                     keys.Bounded("MapPhysicalHeight", 0, 0, INT32_MAX)};
  map->SetPhysicalBounds(qvxRectFromCentre(map_centre, size));
  map->SetMetadata(qvxImageKey::kPhysicalZ, physical_z);
  maps_.push_back(std::move(map));
}

void qvxVmsImage::StoreMetadata(const qvxSlideKeyFile& keys) {
  SetMetadata(qvxImageKey::kFormat, "Virtual Microscope Specimen (vms)");
  // The key's own text replaces the number copied from the first plane; without the key, that
  // copied value stays.
  if (const std::optional<std::string> lens = keys.Text("SourceLens")) {
    SetMetadata(qvxImageKey::kLens, *lens);
  }
  qvxStoreKeyFileMetadata(*this, keys);
  if (!maps_.empty() && maps_.front()->GetPixelWidth() > 0 && maps_.front()->GetPixelHeight() > 0) {
    const qvxImage& map = *maps_.front();
    // Mean of the rounded width and height ratios, in whole numbers: 40000 / 1250 = 32 and 31020 /
    // 940 = 33 give 65 / 2 = 32. The test above keeps a map without pixels from dividing by zero.
    const int32_t ratio = (qvxRound(static_cast<double>(width_) / map.GetPixelWidth()) +
                           qvxRound(static_cast<double>(height_) / map.GetPixelHeight())) /
                          2;
    SetMetadata(qvxImageKey::kPyramidRatio, ratio);
  }
}

qvxImage& qvxVmsImage::FirstLayer(std::string_view operation) const {
  CheckInitialised(operation);
  if (layers_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxVmsImage::" + std::string(operation));
  }
  return *layers_.front();
}

int32_t qvxVmsImage::GetNoChannels() const { return FirstLayer("GetNoChannels").GetNoChannels(); }

qvxPixelFormatRanges qvxVmsImage::GetCompatiblePixelFormats() const {
  return FirstLayer("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxVmsImage::GetPixelFormat() const {
  return FirstLayer("GetPixelFormat").GetPixelFormat();
}

int32_t qvxVmsImage::GetBitsPerChannel() const {
  return FirstLayer("GetBitsPerChannel").GetBitsPerChannel();
}

qvxImage* qvxVmsImage::ChooseImage(float scale, int32_t z) const {
  if (!maps_.empty() && width_ > 0) {
    // A map is used only if it need not be enlarged. For a slide 40000 wide and a map 1250 wide
    // the ratio is 0.03125, so scale 0.02 takes a map and scale 0.1 a full-resolution plane.
    const float ratio =
        static_cast<float>(maps_.front()->GetPixelWidth()) / static_cast<float>(width_);
    if (ratio >= scale) return qvxNearestPlane(maps_, z);
  }
  return qvxNearestPlane(layers_, z);
}

void qvxVmsImage::ConvertTo(qvxWritableImage&, const qvxOptions&) {}

void qvxVmsImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                    qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI");
  qvxScaleFromChosenImage(
      *this, [this](float scale, int32_t z) { return ChooseImage(scale, z); }, destination, source,
      destination_rect, options);
}

void qvxVmsImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  qvxResizeChosenImage(
      *this, [this](float scale, int32_t z) { return ChooseImage(scale, z); }, destination,
      options);
}

qvxColor qvxVmsImage::CalculateBackground(const qvxOptions& options) {
  return qvxThumbnailBackground(*this, options);
}

qvxVariant qvxVmsImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  qvxVariant value = qvxImage::GetMetadata(key, options);
  if (value.HasValue()) return value;
  // Scale 1 passes over the maps unless the first is at least as wide as the slide. When no image
  // can be chosen, the caller gets the empty value.
  qvxImage* chosen = ChooseImage(1.0f, 0);
  return chosen ? chosen->GetMetadata(key, options) : value;
}

void qvxVmsImage::Close() {
  layers_.clear();
  maps_.clear();
  file_.reset();
  data_size_ = 0;
  // Clearing the flag makes CheckInitialised treat the slide as not loaded. A second Close, as
  // from the destructor after an explicit one, finds nothing left to release.
  initialised_ = false;
  wavelength_ = 0;
  colour_manager_ = nullptr;
}

std::unique_ptr<qvxImage> qvxOpenVmsFile(std::unique_ptr<qvxFile> file) {
  auto image = std::make_unique<qvxVmsImage>();
  image->LoadVmsFile(std::move(file));
  return image;
}
