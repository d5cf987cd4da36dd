/*
 * Loads a slide by walking the file's directories, sorting each into levels, overview or map by
 * its lens value, and then answers pixel requests by passing them to one chosen level. The
 * constructor does the whole load. A reference level, the highest magnification on the plane
 * closest to zero, supplies size, format, bounds and most metadata. The levels and pictures read
 * from the file that the image owns, so closing drops them first. Focus points are read on demand,
 * under a mutex.
 */
#include "formats/scanner/qvxi_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/scanner/member_images.h"
#include "formats/scanner/qvxi_reader.h"
#include "formats/scanner/qvxi_tags.h"
#include "foundation/byte_cursor.h"
#include "image/file_types.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"
#include "jpeg/indexed/indexed_jpeg_image.h"

namespace {

// Above any objective's magnification: the search for the lowest one starts here.
constexpr float kNoLens = 1073741824.0f;
// Three 32-bit integers, matching the three values of a FocusPoint.
constexpr int64_t kFocusPointSize = 12;

float LensOf(qvxImage& image) {
  return image.GetMetadata(qvxImageKey::kLens, qvxEmptyOptions()).ToFloat();
}

int32_t PlaneOf(qvxImage& image) {
  return image.GetMetadata(qvxImageKey::kPhysicalZ, qvxEmptyOptions()).ToInt();
}

std::string TextOf(qvxImage& image, const qvxPropertyKey& key) {
  const qvxVariant value = image.GetMetadata(key, qvxEmptyOptions());
  return value.IsEmpty() ? std::string() : value.ToString();
}

}  // namespace

qvxQvxiImage::qvxQvxiImage(std::unique_ptr<qvxFile> file) { LoadQvxiFile(std::move(file)); }

qvxQvxiImage::~qvxQvxiImage() { qvxQvxiImage::Close(); }

void qvxQvxiImage::LoadQvxiFile(std::unique_ptr<qvxFile> file) {
  // Taken before ownership moves to SetFile, because the reader and the error further down still
  // need the file.
  qvxFile& slide_file = *file;
  SetFile(std::move(file));
  qvxQvxiReader reader(slide_file);
  SetDataSize(static_cast<uint64_t>(reader.GetFileSize()));
  while (reader.ReadNextIFD()) {
    std::unique_ptr<qvxImage> image = reader.CreateLevelImage();
    const qvxVariant lens = image->GetMetadata(qvxImageKey::kLens, qvxEmptyOptions());
    // A directory that names no lens cannot be classed as level, overview or map, so its image is
    // dropped.
    if (lens.IsEmpty()) continue;
    const float magnification = lens.ToFloat();
    if (magnification < 0) {
      // Compared as a float: a damaged lens need not fit an integer.
      const float kind = std::trunc(magnification);
      if (kind == static_cast<float>(kQvxiMapLens)) {
        AddSubImage(qvxImageKey::kBlobMap, std::move(image));
      } else if (kind == static_cast<float>(kQvxiOverviewLens)) {
        // The stream's frame, not the directory's tags, gives the size the label is a third of.
        if (auto* jpeg = dynamic_cast<qvxIndexedJpegImage*>(image.get())) jpeg->EnsureJpegIndex();
        qvxSetLabelInLeftThird(*image);
        AddSubImage(qvxImageKey::kSlideImage, std::move(image));
      }
      // Other negative values are dropped with their image, so no negative lens reaches the
      // levels; a lens of zero does.
      continue;
    }
    AddLevel(std::move(image));
  }
  // The check waits until the directories are read, since any one of them may bring the index.
  if (!reader.HasIndex() && !reader.IsJpegXr()) {
    throw qvxImageException(qvxImageErrorCode::kAuthorisation,
                            "does not appear to be a valid QVXi file");
  }
  if (!reference_) throw qvxImageException(qvxImageErrorCode::kInvalidFile, slide_file.GetName());
  // Both steps need the complete set of levels and pictures. The image counts as initialised only
  // after them, so nothing before this point may call Reference or SelectLevel.
  StorePyramidRatio();
  CutLabelImage();
  SetInitialised();
}

// Takes ownership of the level, records its plane and makes it the reference if its lens is
// higher, or equal with a z nearer zero. After a 40x level at z 500, one at z -200 takes over; a
// third at z 200 does not, because the comparison is strict.
void qvxQvxiImage::AddLevel(std::unique_ptr<qvxImage> level) {
  qvxImage& added = *level;
  levels_.push_back(std::move(level));
  // A level without a z counts as lying on plane 0; storing the value lets later calls of PlaneOf
  // see the same.
  if (added.GetMetadata(qvxImageKey::kPhysicalZ, qvxEmptyOptions()).IsEmpty()) {
    added.SetMetadata(qvxImageKey::kPhysicalZ, 0);
  }
  const int32_t z = PlaneOf(added);
  AddPlane(z);

  if (!reference_) {
    reference_ = &added;
    // The profile is looked up for the first level only; later levels receive whatever that lookup
    // found.
    if (!colour_manager_object_.IsLoaded() &&
        colour_manager_object_.SelectScannerProfile(TextOf(added, qvxImageKey::kHardwareMake),
                                                    TextOf(added, qvxImageKey::kHardwareModel))) {
      SetColourProfile(&colour_manager_object_);
    }
  } else {
    const float lens = LensOf(added);
    const float reference_lens = LensOf(*reference_);
    // Widened to 64 bits because the absolute value of the lowest 32-bit integer does not fit in
    // 32.
    if (lens > reference_lens || (lens == reference_lens &&
                                  std::abs(int64_t{z}) < std::abs(int64_t{PlaneOf(*reference_)}))) {
      reference_ = &added;
    }
  }
  if (colour_manager_ && colour_manager_->IsLoaded()) added.SetColourProfile(colour_manager_);
  // Copied after each level, so the slide's size and bounds follow the current reference.
  SetPixelSize(reference_->GetPixelSize());
  physical_bounds_ = reference_->GetPhysicalBounds();
}

// Stores the full magnification divided by the next lower one: lenses of 40, 10 and 2.5 give 40 /
// 10 = 4. Other planes at full magnification are passed over by the strict comparison, and a slide
// with a single magnification stores no ratio.
void qvxQvxiImage::StorePyramidRatio() {
  const float full = LensOf(*reference_);
  float best = 0;
  for (const std::unique_ptr<qvxImage>& level : levels_) {
    const float lens = LensOf(*level);
    if (lens < full && lens > 0 && lens > best) best = lens;
  }
  if (best != 0) SetMetadata(qvxImageKey::kPyramidRatio, full / best);
}

// Copies the overview's label rectangle into a picture of its own. Nothing is cut without an
// overview, when the label is marked as obscured, or when the rectangle is empty.
void qvxQvxiImage::CutLabelImage() {
  qvxImage* overview = SubImage(qvxImageKey::kSlideImage);
  if (!overview) return;
  if (GetMetadata(qvxImageKey::kLabelObscured, qvxEmptyOptions()).ToBool()) return;
  const auto value = [overview](const qvxPropertyKey& key) {
    return overview->GetMetadata(key, qvxEmptyOptions()).ToInt();
  };
  const int32_t w = value(qvxImageKey::kLabelRight) - value(qvxImageKey::kLabelLeft);
  const int32_t h = value(qvxImageKey::kLabelBottom) - value(qvxImageKey::kLabelTop);
  if (w <= 0 || h <= 0) return;
  auto label = std::make_unique<qvxRawBufferImage>(qvxSize{w, h}, kDefaultPixelFormat);
  // Starting at {0, 0} fits because qvxSetLabelInLeftThird records the label's left and top as 0.
  overview->CopyFromROI(*label, {0, 0}, qvxEmptyOptions());
  // Top-left aligned with the overview, at the overview's scale (single precision).
  const qvxSize size = overview->GetPixelSize();
  const qvxRect bounds = overview->GetPhysicalBounds();
  const float physical_height =
      static_cast<float>(bounds.Height()) * static_cast<float>(h) / static_cast<float>(size.height);
  // For an overview 900 pixels wide spanning 75,000,000 nm, a label of 300 pixels is 25,000,000 nm
  // wide.
  const float physical_width =
      static_cast<float>(w) * static_cast<float>(bounds.Width()) / static_cast<float>(size.width);
  label->SetPhysicalBounds({bounds.left, bounds.top, bounds.left + qvxRound(physical_width),
                            bounds.top + qvxRound(physical_height)});
  AddSubImage(qvxImageKey::kLabelImage, std::move(label));
}

// Gives the delegating methods their level, with the operation naming the caller in the error.
// Close clears the pointer, so it is tested before it is dereferenced.
qvxImage& qvxQvxiImage::Reference(std::string_view operation) const {
  CheckInitialised(operation);
  if (!reference_) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxQvxiImage::" + std::string(operation));
  }
  return *reference_;
}

qvxImage& qvxQvxiImage::SelectLevel(float scale, int32_t z) const {
  qvxImage& reference = Reference("SelectLevel");
  const float threshold = LensOf(reference) * std::min(scale, 1.0f);
  qvxImage* best = nullptr;
  float best_lens = kNoLens;
  int64_t best_z = 0;
  for (const std::unique_ptr<qvxImage>& level : levels_) {
    const float lens = LensOf(*level);
    // Written as a negated comparison so that a lens that is not a number is skipped too.
    if (!(lens >= threshold)) continue;
    const int64_t level_z = PlaneOf(*level);
    const bool take = lens == best_lens ? std::llabs(level_z - z) < std::llabs(best_z - z)
                                        : best_lens > lens || best_lens == 0;
    if (take) {
      best = level.get();
      best_z = level_z;
      best_lens = lens;
    }
  }
  // The reference normally meets the threshold itself; this fallback serves input such as a scale
  // that is not a number.
  return best ? *best : reference;
}

int32_t qvxQvxiImage::GetNoChannels() const { return Reference("GetNoChannels").GetNoChannels(); }

qvxPixelFormatRanges qvxQvxiImage::GetCompatiblePixelFormats() const {
  return Reference("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxQvxiImage::GetPixelFormat() const {
  return Reference("GetPixelFormat").GetPixelFormat();
}

// The greatest depth among the levels, but at least 8. The result of Reference is ignored; the
// call is there for its checks.
int32_t qvxQvxiImage::GetBitsPerChannel() const {
  Reference("GetBitsPerChannel");
  int32_t bits = 8;
  for (const std::unique_ptr<qvxImage>& level : levels_) {
    bits = std::max(bits, level->GetBitsPerChannel());
  }
  return bits;
}

void qvxQvxiImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  // A scale of 1 leaves the levels at full magnification, so the requested z decides among them.
  SelectLevel(1.0f, GetRequestedPhysicalZ(options)).ConvertTo(destination, options);
}

// The source is in the slide's full-size pixels. It is converted to the chosen level's pixels,
// shifted by the distance between the physical centres, and then drawn by that level.
void qvxQvxiImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                     qvxRect destination_rect, const qvxOptions& options) {
  qvxImage& reference = Reference("ScaleFromROIToROI");
  MapRectToRect(source, GetBounds(), destination_rect, destination.GetBounds());
  // The sides of the source are divisors below, so an empty one must not get past this line.
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  // The larger ratio keeps enough detail in both directions: 1000 x 1000 pixels drawn into 500 x
  // 100 ask for 0.5.
  const float scale =
      std::max(static_cast<float>(destination_rect.Height()) / static_cast<float>(source.Height()),
               static_cast<float>(destination_rect.Width()) / static_cast<float>(source.Width()));
  qvxImage& level = SelectLevel(scale, GetRequestedPhysicalZ(options));

  // The widths give the ratio for both axes: a slide of 40000 pixels and a level of 10000 give 4,
  // so a left edge of 8000 becomes 2000.
  const double ratio =
      static_cast<float>(GetPixelWidth()) / static_cast<float>(level.GetPixelWidth());
  qvxRect moved{qvxRound(source.left / ratio), qvxRound(source.top / ratio),
                qvxRound(source.right / ratio), qvxRound(source.bottom / ratio)};
  // Planes may lie at other physical offsets; the move draws the same area from each.
  const qvxPhysicalInfo info = level.GetPhysicalInfo();
  const qvxPoint level_centre = qvxRectCentre(level.GetPhysicalBounds());
  const qvxPoint reference_centre = qvxRectCentre(reference.GetPhysicalBounds());
  // A reference centre 100,000 nm to the right of the level's, at 1000 nm per pixel, shifts the
  // source by 100 pixels. Subtracting as double avoids integer overflow, and a level without a
  // pixel pitch is not shifted.
  const int32_t dx =
      info.nm_per_pixel_x == 0
          ? 0
          : qvxRound((double(reference_centre.x) - level_centre.x) / info.nm_per_pixel_x);
  const int32_t dy =
      info.nm_per_pixel_y == 0
          ? 0
          : qvxRound((double(reference_centre.y) - level_centre.y) / info.nm_per_pixel_y);
  moved = {moved.left + dx, moved.top + dy, moved.right + dx, moved.bottom + dy};

  // Only copies are clipped, to learn whether the shifted area runs off the level. If so, the
  // destination is filled with background first, and the level still gets the unclipped
  // rectangles, which keeps scale and position.
  qvxRect clipped_source = moved;
  qvxRect clipped_destination = destination_rect;
  MapRectToRect(clipped_source, level.GetBounds(), clipped_destination, destination.GetBounds());
  if (!(clipped_source == moved) || !(clipped_destination == destination_rect)) {
    const qvxColor background(
        GetMetadata(qvxImageKey::kBackgroundColor, qvxEmptyOptions()).ToDword());
    destination.Cls(background, destination_rect);
  }
  level.ScaleFromROIToROI(destination, moved, destination_rect, options);
}

void qvxQvxiImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  const float scale = std::max(
      static_cast<float>(destination.GetPixelHeight()) / static_cast<float>(GetPixelHeight()),
      static_cast<float>(destination.GetPixelWidth()) / static_cast<float>(GetPixelWidth()));
  SelectLevel(scale, GetRequestedPhysicalZ(options)).Resize(destination, options);
}

// The lock covers check, read and store, so simultaneous first requests do not both read the
// points. Once the flag is set the list no longer changes, which lets callers use the reference
// after the lock is released.
const std::vector<qvxQvxiImage::FocusPoint>& qvxQvxiImage::LoadFocusPoints() {
  std::lock_guard lock(focus_points_mutex_);
  if (focus_points_loaded_) return focus_points_;
  qvxImage& reference = Reference("LoadFocusPoints");
  const int64_t count =
      reference.GetMetadata(qvxImageKey::kNoFocusPoints, qvxEmptyOptions()).ToInt64();
  if (count <= 0) return focus_points_;
  const int64_t offset =
      reference.GetMetadata(qvxQvxiImageKey::kFocusPointsOffset, qvxEmptyOptions()).ToInt64();
  qvxFileAccessor reader = file_->OpenRead();
  const int64_t size = reader.GetSize();
  // Points that would lie outside the file are a damaged file, not a read past its end.
  if (offset < 0 || offset > size || count > (size - offset) / kFocusPointSize) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, file_->GetName());
  }
  // The check above bounds the count by the file's size, so the product cannot overflow: 1000
  // bytes and an offset of 900 admit at most 100 / 12 = 8 points.
  std::vector<uint8_t> bytes(static_cast<size_t>(count * kFocusPointSize));
  reader.Seek(offset);
  reader.ReadExact(bytes, "focus points");
  qvxByteCursor cursor(bytes, qvxByteOrder::kLittle);
  std::vector<FocusPoint> points(static_cast<size_t>(count));
  for (FocusPoint& point : points) {
    for (int32_t& value : point) value = cursor.ReadI32();
  }
  // Stored only after a complete read; an exception before this leaves the flag unset and the next
  // request tries again.
  focus_points_ = std::move(points);
  focus_points_loaded_ = true;
  return focus_points_;
}

qvxVariant qvxQvxiImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kFormat) return qvxVariant("Nivaxo Digital Pathology Image (qvxi)");
  if (key == qvxImageKey::kFocusPoint) {
    const int64_t point = key.GetAttribute("PointNo").ToInt64();
    const int64_t axis = key.GetAttribute("Axis").ToInt64();
    const std::vector<FocusPoint>& points = LoadFocusPoints();
    if (axis >= 0 && axis <= 2 && point >= 0 && point < static_cast<int64_t>(points.size())) {
      return points[static_cast<size_t>(point)][static_cast<size_t>(axis)];
    }
    return {};
  }
  // There is no level to ask before the first one is added or after Close.
  if (!reference_) return qvxImage::GetMetadata(key, options);
  // A scale of 0 sets the threshold to 0, which lets the lowest magnification supply the
  // background.
  if (key == qvxImageKey::kBackgroundColor) return SelectLevel(0.0f, 0).GetMetadata(key, options);
  if (key == qvxImageKey::kPyramidRatio || key == qvxImageKey::kDataSize) {
    return qvxImage::GetMetadata(key, options);
  }
  qvxVariant value = reference_->GetMetadata(key, options);
  // What the slide itself records (its title) where the level knows nothing.
  return value.HasValue() ? value : qvxImage::GetMetadata(key, options);
}

void qvxQvxiImage::Close() {
  // The pointer refers to an element of the list, so it is cleared before the list.
  reference_ = nullptr;
  levels_.clear();
  // The overview and the map read from the file too: they go before it.
  qvxImage::Close();  // NOLINT(bugprone-parent-virtual-call)
  qvxFileImage::Close();
}

std::unique_ptr<qvxImage> qvxOpenQvxiFile(std::unique_ptr<qvxFile> file) {
  return std::make_unique<qvxQvxiImage>(std::move(file));
}
