/*
 * Loads a slide whose planes are single files, often bare pixels that only the key file describes,
 * and serves requests from one of the planes or from a single reduced map. The constructor runs
 * LoadVmuFile, which settles the pixel format and colour profile first because LoadRawLayer and
 * AttachProfile depend on them, then loads the planes from lowest to highest, the map, the
 * metadata, the focus points and the extra pictures. ChooseImage compares magnifications to pick
 * the map or a plane, and drawing, resizing and conversion all go through it.
 */
#include "formats/scanner/vmu_image.h"

#include <algorithm>

#include "formats/plain/raw_file_image.h"
#include "formats/scanner/chosen_image.h"
#include "formats/scanner/key_file_metadata.h"
#include "formats/scanner/member_images.h"
#include "foundation/format.h"
#include "foundation/io/local_file.h"
#include "image/composite/thumbnail_background.h"
#include "image/file_types.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/property_keys.h"

namespace {

constexpr std::string_view kScannerMaker = "Kestravia";

// Bounds of what a key file may ask for; beyond them it describes no slide.
constexpr int32_t kMaxLayers = 4096;
// 48 bits is three channels of 16.
constexpr int32_t kMaxBitsPerPixel = 48;
constexpr int32_t kMaxFocusPoints = 1 << 20;

// Up to 16 bits a pixel is one grey channel; above, three channels of a third each.
qvxPixelFormat LayerFormat(int32_t bits_per_pixel, bool bgr) {
  if (bits_per_pixel <= 16) {
    // BGR order has no effect here. A missing BitsPerPixel arrives as 0 and gives a channel of 0
    // bits, which LoadRawLayer refuses when it has to read bare pixels.
    return {static_cast<uint32_t>(bits_per_pixel), 1, qvxPacking::kWholeBytes, 1,
            qvxChannelOrder::kGrey};
  }
  // 24 bits a pixel become three channels of 8, and 48 become three of 16.
  return {static_cast<uint32_t>(bits_per_pixel / 3), 3, qvxPacking::kWholeBytes, 1,
          bgr ? qvxChannelOrder::kBgr : qvxChannelOrder::kRgb};
}

}  // namespace

// A key file that cannot be loaded throws out of the constructor; the destructor body then does
// not run, and the members built so far release themselves.
qvxVmuImage::qvxVmuImage(std::unique_ptr<qvxFile> file) { LoadVmuFile(std::move(file)); }

qvxVmuImage::~qvxVmuImage() { qvxVmuImage::Close(); }

void qvxVmuImage::LoadVmuFile(std::unique_ptr<qvxFile> file) {
  const qvxSlideKeyFile keys(*file, false);
  const int32_t no_layers = keys.Bounded("NoLayers", 0, 0, kMaxLayers);
  const int32_t bits_per_pixel = keys.Bounded("BitsPerPixel", 0, 0, kMaxBitsPerPixel);
  SetFile(std::move(file));

  const int32_t count = no_layers == 0 ? 1 : no_layers;
  // At least 1 between several planes, so that no two share a physical z; a lone plane gets 0 and
  // lies at z 0.
  const int32_t spacing = no_layers > 1 ? std::max(keys.Int("LayerSpacing", 0), 1) : 0;
  const int32_t offset = no_layers > 1 ? keys.Int("LayerOffset", 0) : 0;
  const float wavelength = keys.Float("Wavelength", 0.0f);
  // Has to precede the first LoadRawLayer call, which describes bare pixel files with format_.
  // Only the exact text "BGR" selects that order; an absent key or other text means RGB.
  format_ = LayerFormat(bits_per_pixel, keys.Text("PixelOrder").value_or("RGB") == "BGR");
  colour_manager_object_.SelectScannerProfile(kScannerMaker,
                                              keys.Text("HardwareModel").value_or(""));
  AttachProfile(*this);

  // Layers from z index -m to m: an even count loads one layer fewer.
  const int32_t m = (count - 1) / 2;
  // Five layers give m = 2 and indexes -2 to 2; four give m = 1 and load -1, 0 and 1. The index is
  // part of the key even for the middle plane, "ImageFile(0)".
  for (int32_t z = -m; z <= m; ++z) {
    std::unique_ptr<qvxImage> layer = LoadRawLayer(keys, qvxFormat("ImageFile(%d)", z), false);
    if (!layer) keys.FailInvalid();
    // Computed in 64 bits so that an extreme offset or spacing reaches the range check unwrapped.
    // Offset 0, index -1 and spacing 500 give -500.
    const int64_t physical_z = (int64_t{offset} + z) * spacing;
    if (physical_z < INT32_MIN || physical_z > INT32_MAX) keys.FailInvalid();
    layer->SetMetadata(qvxImageKey::kPhysicalZ, static_cast<int32_t>(physical_z));
    layer->SetWavelength(wavelength);
    AttachProfile(*layer);
    AddPlane(static_cast<int32_t>(physical_z));
    // The first plane loaded is the lowest, index -m, so the slide's size, bounds, lens and data
    // size come from it rather than from the middle plane.
    if (layers_.empty()) {
      SetPixelSize(layer->GetPixelSize());
      CopyPhysicalBounds(*layer);
      SetMetadata(qvxImageKey::kLens, layer->GetMetadata(qvxImageKey::kLens, qvxEmptyOptions()));
      SetDataSize(layer->GetDataSize());
    }
    layers_.push_back(std::move(layer));
  }

  map_ = LoadRawLayer(keys, "MapFile", true);
  // The map is compulsory: a missing name, or a bare file without a usable size, makes the whole
  // slide invalid.
  if (!map_) keys.FailInvalid();
  map_->SetWavelength(wavelength);
  AttachProfile(*map_);

  StoreMetadata(keys, bits_per_pixel);
  LoadFocusPoints(keys);
  qvxAttachMacroImage(*this, keys);
  SetInitialised();
  LoadBlobMapImage(keys);
}

void qvxVmuImage::AttachProfile(qvxImage& image) {
  // Images are handed the address of this object's own colour manager, which therefore has to
  // outlive their use of it. If no profile was loaded, they are left as they are.
  if (colour_manager_object_.IsLoaded()) image.SetColourProfile(&colour_manager_object_);
}

std::unique_ptr<qvxImage> qvxVmuImage::LoadRawLayer(const qvxSlideKeyFile& keys,
                                                    const std::string& key, bool is_map) {
  const std::string name = keys.Text(key).value_or("");
  if (name.empty()) return nullptr;
  const std::string path = keys.MemberPath(name);
  // A member that opens as an image in its own right is used as such. Only when this gives null is
  // the file taken as bare pixels, with its size and format from the key file.
  std::unique_ptr<qvxImage> image = OpenImageFromPath(qvxFilename(path), false);
  // The map's reduction divides both its size and its magnification.
  const int32_t divisor = is_map ? keys.Bounded("MapScale", 0, 1, INT32_MAX) : 1;
  if (!image) {
    // With PixelWidth 40000 and MapScale 32 the map is 1250 pixels wide, and a SourceLens of 20
    // becomes 0.625 for it.
    const int32_t width = qvxRound(keys.Int("PixelWidth", 0) / static_cast<double>(divisor));
    const int32_t height = qvxRound(keys.Int("PixelHeight", 0) / static_cast<double>(divisor));
    if (width < 1 || height < 1 || format_.bits_per_channel == 0) return nullptr;
    image = std::make_unique<qvxRawFileImage>(std::make_unique<qvxLocalFile>(path),
                                              qvxSize{width, height}, format_);
  }
  image->SetMetadata(qvxImageKey::kLens,
                     keys.Float("SourceLens", 0.0f) / static_cast<float>(divisor));
  const qvxPoint centre{keys.Int("XOffsetFromSlideCentre", 0),
                        keys.Int("YOffsetFromSlideCentre", 0)};
  // The physical size is not divided, because the map covers the same area as a plane with fewer
  // pixels.
  const qvxSize size{keys.Int("PhysicalWidth", 0), keys.Int("PhysicalHeight", 0)};
  image->SetPhysicalBounds(qvxRectFromCentre(centre, size));
  return image;
}

void qvxVmuImage::LoadBlobMapImage(const qvxSlideKeyFile& keys) {
  const std::optional<std::string> name = keys.Text("BlobMapImage");
  if (!name || name->empty()) return;
  const std::string path = keys.MemberPath(*name);
  std::unique_ptr<qvxImage> blob_map = OpenImageFromPath(qvxFilename(path), false);
  if (!blob_map) {
    const qvxSize size{keys.Int("BlobMapWidth", 0), keys.Int("BlobMapHeight", 0)};
    // The blob map is optional: without a name or a usable size the slide simply loads without
    // one, unlike a plane or the map.
    if (size.width < 1 || size.height < 1) return;
    // Bare blob maps are read as 8-bit grey whatever the format of the slide's planes.
    blob_map = std::make_unique<qvxRawFileImage>(
        std::make_unique<qvxLocalFile>(path), size,
        qvxPixelFormat{8, 1, qvxPacking::kWholeBytes, 1, qvxChannelOrder::kGrey});
  }
  // Takes the macro picture's physical size, centred on the origin from which the planes' centre
  // offsets are also measured.
  blob_map->SetPhysicalBounds(qvxRectFromCentre(
      {0, 0}, {keys.Int("PhysicalMacroWidth", 0), keys.Int("PhysicalMacroHeight", 0)}));
  AddSubImage(qvxImageKey::kBlobMap, std::move(blob_map));
}

void qvxVmuImage::StoreMetadata(const qvxSlideKeyFile& keys, int32_t bits_per_pixel) {
  SetMetadata(qvxImageKey::kFormat, "Uncompressed Virtual Microscope Specimen (vmu)");
  qvxStoreKeyFileMetadata(*this, keys);
  // Splits at 16 bits just as LayerFormat does, so 48 is stored as 16 and 12 stays 12.
  SetMetadata(qvxImageKey::kBitsPerChannel,
              bits_per_pixel > 16 ? bits_per_pixel / 3 : bits_per_pixel);
  // Stored as the key's own text; loading the map has already established that it is at least 1.
  SetMetadata(qvxImageKey::kPyramidRatio, keys.Value("MapScale"));
  SetMetadata(qvxImageKey::kWaveLength, keys.Float("Wavelength", 0.0f));
}

void qvxVmuImage::LoadFocusPoints(const qvxSlideKeyFile& keys) {
  const int32_t count = keys.Bounded("NoFocusPoints", 0, 0, kMaxFocusPoints);
  if (count == 0) return;
  SetMetadata(qvxImageKey::kNoFocusPoints, count);
  focus_points_.resize(static_cast<size_t>(count));
  // Points are numbered from 0, with keys such as "FocusPoint0X". A missing coordinate becomes 0
  // and the point still counts.
  for (int32_t i = 0; i < count; ++i) {
    focus_points_[static_cast<size_t>(i)] = {keys.Int(qvxFormat("FocusPoint%dX", i), 0),
                                             keys.Int(qvxFormat("FocusPoint%dY", i), 0),
                                             keys.Int(qvxFormat("FocusPoint%dZ", i), 0)};
  }
}

qvxImage& qvxVmuImage::FirstLayer(std::string_view operation) const {
  CheckInitialised(operation);
  if (layers_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxVmuImage::" + std::string(operation));
  }
  return *layers_.front();
}

int32_t qvxVmuImage::GetNoChannels() const { return FirstLayer("GetNoChannels").GetNoChannels(); }

qvxPixelFormatRanges qvxVmuImage::GetCompatiblePixelFormats() const {
  return FirstLayer("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxVmuImage::GetPixelFormat() const {
  CheckInitialised("GetPixelFormat");
  // Answered from the key file's description, not from the first plane as the channel count is.
  return format_;
}

int32_t qvxVmuImage::GetBitsPerChannel() const {
  CheckInitialised("GetBitsPerChannel");
  return static_cast<int32_t>(format_.bits_per_channel);
}

qvxImage* qvxVmuImage::ChooseImage(float scale, int32_t z) const {
  if (map_ && !layers_.empty()) {
    const float map_lens = map_->GetMetadata(qvxImageKey::kLens, qvxEmptyOptions()).ToFloat();
    const float layer_lens =
        layers_.front()->GetMetadata(qvxImageKey::kLens, qvxEmptyOptions()).ToFloat();
    // The map serves when its lens reaches what the scale asks. With lenses 0.625 and 20, scale
    // 0.03 asks for 0.6 and takes the map, while 0.05 asks for 1.0 and takes a plane. Scales above
    // 1 ask for no more than the plane's own lens. There is one map for all depths, so z matters
    // only below.
    if (map_lens >= layer_lens * std::min(scale, 1.0f)) return map_.get();
  }
  return qvxNearestPlane(layers_, z);
}

void qvxVmuImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  // Full scale at depth 0 means the plane nearest z 0, unless the map's lens is as high as the
  // planes'.
  qvxImage* chosen = ChooseImage(1.0f, 0);
  if (chosen) chosen->ConvertTo(destination, options);
}

void qvxVmuImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                    qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI");
  qvxScaleFromChosenImage(
      *this, [this](float scale, int32_t z) { return ChooseImage(scale, z); }, destination, source,
      destination_rect, options);
}

void qvxVmuImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  qvxResizeChosenImage(
      *this, [this](float scale, int32_t z) { return ChooseImage(scale, z); }, destination,
      options);
}

qvxColor qvxVmuImage::CalculateBackground(const qvxOptions& options) {
  return qvxThumbnailBackground(*this, options);
}

qvxVariant qvxVmuImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kFocusPoint) {
    const qvxVariant point = key.GetAttribute("PointNo");
    const qvxVariant axis = key.GetAttribute("Axis");
    if (point.HasValue() && axis.HasValue()) {
      const int64_t p = point.ToInt64();
      const int64_t a = axis.ToInt64();
      // Axis 0, 1 and 2 are X, Y and Z in the order LoadFocusPoints stored them, so PointNo 3 with
      // Axis 2 gives FocusPoint3Z. Numbers out of range fall through to the general look-up
      // instead of indexing the array.
      if (a >= 0 && a <= 2 && p >= 0 && p < static_cast<int64_t>(focus_points_.size())) {
        return focus_points_[static_cast<size_t>(p)][static_cast<size_t>(a)];
      }
    }
  }
  return qvxImage::GetMetadata(key, options);
}

void qvxVmuImage::Close() {
  layers_.clear();
  map_.reset();
  // The file goes, the macro picture and blob map stay.
  file_.reset();
  data_size_ = 0;
  // The pixel format getters and drawing check this flag. GetMetadata does not, and as the focus
  // points are kept it still answers for them after closing.
  initialised_ = false;
  wavelength_ = 0;
  // Only the pointer is dropped; the colour manager object itself remains a member of the slide.
  colour_manager_ = nullptr;
}

std::unique_ptr<qvxImage> qvxOpenVmuFile(std::unique_ptr<qvxFile> file) {
  return std::make_unique<qvxVmuImage>(std::move(file));
}
