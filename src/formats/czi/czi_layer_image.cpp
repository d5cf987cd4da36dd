/*
 * Turns the directory entries of one focal plane into nested images, from the inside out:
 * sub-blocks into zoom levels, levels into a pyramid per channel, pyramids into a masked scene,
 * and scenes into the layer. Positions start as full-resolution pixels and become nanometres when
 * a level is built, and from there on images are placed by their physical bounds. The case view
 * owns the scenes, while the layer keeps plain pointers to them for its queries. Close therefore
 * has to drop those pointers first.
 */
#include "formats/czi/czi_layer_image.h"

#include <algorithm>
#include <limits>

#include "formats/czi/czi_scene_image.h"
#include "formats/czi/czi_subblock_image.h"
#include "foundation/format.h"
#include "image/composite/pyramid_image.h"
#include "image/image_exception.h"
#include "image/property_keys.h"

namespace {

// A mask row costs a vector even when empty; no scan of a real slide comes near this height.
constexpr int64_t kMaxSceneRows = int64_t{1} << 22;

// A pyramid level: a case view of sub-blocks whose size and bounds the layer sets to those of
// the level's share of the full resolution.
class CziLevelImage : public qvxSparseImage {
 public:
  using qvxSparseImage::qvxSparseImage;
  // Called only once all levels of the pyramid exist, as the size depends on the coarsest one.
  void SetLevelSize(qvxSize size) { SetPixelSize(size); }

 protected:
  // The sub-block alone decides; the rectangles play no part, and an image of another kind never
  // counts as painting whole.
  bool PaintsWhole(qvxImage& image, const qvxRect&, const qvxRect&) override {
    const auto* block = dynamic_cast<const qvxCziSubBlockImage*>(&image);
    return block && block->PaintsWhole();
  }
};

// The entry must have both an X and a Y dimension, as the results of Find are used without a test.
// Right and bottom are exclusive: start 100 and size 50 give 100 to 150.
qvxRect PixelRect(const qvxCziDirectoryEntry& entry) {
  const qvxCziDimensionEntry& x = *entry.Find('X');
  const qvxCziDimensionEntry& y = *entry.Find('Y');
  // The index has checked that these sums fit.
  return {x.start, y.start, x.start + x.size, y.start + y.size};
}

// Multiplies in 64 bits and checks before narrowing. At 220 nm per pixel, 10,000,000 pixels make
// 2,200,000,000 nm, which is above 2,147,483,647 and fails.
int32_t Scaled(int64_t pixels, int32_t nm_per_pixel) {
  const int64_t nm = pixels * nm_per_pixel;
  if (nm < std::numeric_limits<int32_t>::min() || nm > std::numeric_limits<int32_t>::max()) {
    qvxCziFail("CZI sub-block coordinates overflow the physical range");
  }
  return static_cast<int32_t>(nm);
}

qvxRect Union(const qvxRect& a, const qvxRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Goes over the tiles twice, because the mask needs its overall bounds before the first rectangle
// can be added. Gaps between tiles stay out of the mask.
qvxSpanMask BuildMask(const qvxCziMosaicMap& full_resolution) {
  std::optional<qvxRect> bounds;
  for (const auto& [m, entries] : full_resolution) {
    for (const qvxCziDirectoryEntry& entry : entries) {
      bounds = bounds ? Union(*bounds, PixelRect(entry)) : PixelRect(entry);
    }
  }
  if (!bounds) qvxCziFail("CZI scene without full-resolution sub-blocks");
  // Checked before the mask is created, since its memory grows with the height even if few tiles
  // are present.
  if (bounds->Height() > kMaxSceneRows) qvxCziFail("CZI scene too tall");
  qvxSpanMask mask(*bounds);
  for (const auto& [m, entries] : full_resolution) {
    for (const qvxCziDirectoryEntry& entry : entries) mask.AddRectangle(PixelRect(entry));
  }
  return mask;
}

std::unique_ptr<CziLevelImage> BuildLevel(const qvxCziMosaicMap& tiles,
                                          const qvxCziChannelInfo& channel,
                                          const qvxCziLayerInputs& inputs) {
  std::vector<qvxPlacedImage> records;
  for (const auto& [m, entries] : tiles) {
    for (const qvxCziDirectoryEntry& entry : entries) {
      const qvxRect pixels = PixelRect(entry);
      // Each edge is scaled on its own rather than as a start plus a scaled size, so a tile ending
      // at pixel 150 and its neighbour starting there get the same nanometre and no seam opens.
      const qvxRect bounds{Scaled(pixels.left, inputs.nm_per_pixel_x),
                           Scaled(pixels.top, inputs.nm_per_pixel_y),
                           Scaled(pixels.right, inputs.nm_per_pixel_x),
                           Scaled(pixels.bottom, inputs.nm_per_pixel_y)};
      records.push_back({std::make_unique<qvxCziSubBlockImage>(inputs.file, entry, channel,
                                                               inputs.bits_per_channel, bounds),
                         bounds});
    }
  }
  auto level = std::make_unique<CziLevelImage>();
  level->BuildCaseView(std::move(records));
  return level;
}

// Expects at least one zoom factor, in ascending order: the last level is taken as the coarsest.
std::unique_ptr<qvxImage> BuildChannelPyramid(const qvxCziZoomMap& zooms,
                                              const qvxCziChannelInfo& channel,
                                              const qvxCziLayerInputs& inputs) {
  std::vector<std::unique_ptr<CziLevelImage>> built;
  std::vector<float> factors;
  for (const auto& [zoom, tiles] : zooms) {
    built.push_back(BuildLevel(tiles, channel, inputs));
    // The pointer stays good when the level moves into the pyramid, as only its owner changes and
    // not its address.
    inputs.levels->push_back(built.back().get());
    factors.push_back(zoom);
  }
  // Levels may cover slightly different areas, so all of them get the union as their bounds;
  // otherwise the same physical spot would shift between zooms.
  qvxRect common = built.front()->GetPhysicalBounds();
  for (const auto& level : built) common = Union(common, level->GetPhysicalBounds());
  // The coarsest level gives the full size, so that every level is an exact share of it.
  const qvxSize coarsest = built.back()->GetPixelSize();
  // A coarsest level 1001 pixels wide at factor 16 gives a full width of 16016. The level at
  // factor 2 then gets 8008 and the one at factor 1 gets 16016, whatever widths their tiles added
  // up to.
  const double full_width = qvxRound(coarsest.width * static_cast<double>(factors.back()));
  const double full_height = qvxRound(coarsest.height * static_cast<double>(factors.back()));
  for (size_t i = built.size(); i-- > 0;) {
    built[i]->SetPhysicalBounds(common);
    built[i]->SetLevelSize({qvxRound(full_width / factors[i]), qvxRound(full_height / factors[i])});
  }
  std::vector<std::unique_ptr<qvxImage>> levels(std::make_move_iterator(built.begin()),
                                                std::make_move_iterator(built.end()));
  return std::make_unique<qvxPyramidImage>(std::move(levels));
}

// The index comes from the sub-blocks and the list from the metadata, two parts of the file that
// may disagree.
const qvxCziChannelInfo& ChannelAt(const qvxCziChannelList& channels, int32_t c) {
  if (c < 0 || static_cast<size_t>(c) >= channels.size()) {
    qvxCziFail(qvxFormat("CZI channel %d is not described in the metadata", c));
  }
  return channels[static_cast<size_t>(c)];
}

}  // namespace

qvxCziLayerImage::qvxCziLayerImage(const qvxCziSceneMap& scenes, const qvxCziLayerInputs& inputs) {
  std::vector<qvxPlacedImage> records;
  std::vector<qvxCziSceneImage*> built;
  for (const auto& [s, channels] : scenes) {
    // The first channel stands for the whole scene: its tiles at zoom 1 form the mask that is
    // applied to all channels. A scene must have at least one channel.
    const qvxCziZoomMap& reference = channels.begin()->second;
    const auto full = reference.find(1.0f);
    if (full == reference.end()) qvxCziFail("CZI scene without full-resolution sub-blocks");
    qvxSpanMask mask = BuildMask(full->second);
    std::vector<std::unique_ptr<qvxImage>> pyramids;
    for (const auto& [c, zooms] : channels) {
      pyramids.push_back(BuildChannelPyramid(zooms, ChannelAt(*inputs.channels, c), inputs));
    }
    auto scene = std::make_unique<qvxCziSceneImage>(std::move(mask), std::move(pyramids));
    scene->SetMetadata(qvxImageKey::kPhysicalZ, inputs.z);
    scene->SetMetadata(qvxImageKey::kDefaultGamma, inputs.gamma);
    // The plain pointer and the bounds are both taken before the scene is moved into its record,
    // after which the local pointer is empty.
    built.push_back(scene.get());
    const qvxRect bounds = scene->GetPhysicalBounds();
    records.push_back({std::move(scene), bounds});
  }
  BuildCaseView(std::move(records));
  scenes_ = std::move(built);
}

qvxCziLayerImage::~qvxCziLayerImage() = default;

// The list is empty after Close, so a query on a closed layer throws with the name of the
// operation instead of following a stale pointer.
qvxCziSceneImage& qvxCziLayerImage::FirstScene(std::string_view operation) const {
  if (scenes_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxCziLayerImage::" + std::string(operation));
  }
  return *scenes_.front();
}

// The base class releases the records that own the scenes, so the pointers to them are dropped
// first.
void qvxCziLayerImage::Close() {
  scenes_.clear();
  qvxSparseImage::Close();
}

bool qvxCziLayerImage::PaintsWhole(qvxImage& image, const qvxRect& source,
                                   const qvxRect& destination) {
  const auto* scene = dynamic_cast<const qvxCziSceneImage*>(&image);
  // The scene needs the source rectangle and only the size of the destination, not its place.
  return scene && scene->PaintsWhole(source, {static_cast<int32_t>(destination.Width()),
                                              static_cast<int32_t>(destination.Height())});
}

qvxPixelFormat qvxCziLayerImage::GetPixelFormat() const {
  return FirstScene("GetPixelFormat").GetPixelFormat();
}

int32_t qvxCziLayerImage::GetBitsPerChannel() const {
  return FirstScene("GetBitsPerChannel").GetBitsPerChannel();
}

qvxVariant qvxCziLayerImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  CheckInitialised("GetMetadata");
  if (key == qvxImageKey::kBackgroundColor) {
    return qvxVariant(CachedBackground(options).GetPackedRGB8());
  }
  if (key == qvxImageKey::kNoSubImages) {
    // A brightfield plane gives an empty value here, and only fluorescence reports its channels as
    // sub-images. The inner call asks for another key, so it does not come back to this branch.
    if (GetMetadata(qvxImageKey::kIlluminationMode, qvxEmptyOptions()).ToInt() == 0) return {};
    return FirstScene("GetMetadata").GetChannelCount();
  }
  qvxVariant value = qvxSparseImage::GetMetadata(key, options);
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): the layer's own values, not the sparse part's.
  return value.HasValue() ? value : qvxImage::GetMetadata(key, options);
}

// Scenes count equally, whatever their size. The sums are kept in 32 bits and the division rounds
// down: reds of 250 and 253 add up to 503 and give 251.
qvxColor qvxCziLayerImage::CalculateBackground(const qvxOptions& options) {
  CheckInitialised("CalculateBackground");
  // Also guards the division below, whose divisor is the number of scenes.
  if (scenes_.empty()) return qvxColor();
  uint32_t red = 0, green = 0, blue = 0;
  for (qvxCziSceneImage* scene : scenes_) {
    const qvxColor colour(scene->GetMetadata(qvxImageKey::kBackgroundColor, options).ToDword());
    red += colour.GetRed8();
    green += colour.GetGreen8();
    blue += colour.GetBlue8();
  }
  const auto count = static_cast<uint32_t>(scenes_.size());
  return qvxColor(static_cast<uint16_t>(red / count), static_cast<uint16_t>(green / count),
                  static_cast<uint16_t>(blue / count), 8);
}
