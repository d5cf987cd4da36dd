/*
 * Supplies the behaviour that image classes inherit. The copy operations only compute rectangles
 * and end in ScaleFromROIToROI, which by default converts the whole image to a raw buffer through
 * ConvertTo and lets the buffer draw. Operations check the initialised state under their own name,
 * so that an exception tells which call failed. Metadata and sub-images live in a block allocated
 * on the first write, and the background colour in one atomic word that is read without a lock.
 */
#include "image/image.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/exception.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

void qvxLightweightImage::GetPixelDimensions(int32_t& width, int32_t& height) const {
  CheckInitialised("GetPixelDimensions");
  const qvxSize size = GetPixelSize();
  width = size.width;
  height = size.height;
}

int32_t qvxLightweightImage::GetPixelWidth() const {
  CheckInitialised("GetPixelWidth");
  return GetPixelSize().width;
}

int32_t qvxLightweightImage::GetPixelHeight() const {
  CheckInitialised("GetPixelHeight");
  return GetPixelSize().height;
}

qvxRect qvxLightweightImage::GetBounds() const {
  CheckInitialised("GetBounds");
  return qvxRectOfSize(GetPixelSize());
}

qvxVariant qvxLightweightImage::GetMetadata(const qvxPropertyKey&, const qvxOptions&) { return {}; }

// Passes everything, since this class keeps no initialised state. The getters above call it
// virtually, so for a qvxImage they reach the override that throws.
void qvxLightweightImage::CheckInitialised(std::string_view, bool) const {}

qvxImage::qvxImage(const qvxImage& other)
    : qvxLightweightImage(other),
      initialised_(other.initialised_),
      width_(other.width_),
      height_(other.height_),
      physical_bounds_(other.physical_bounds_),
      wavelength_(other.wavelength_),
      colour_manager_(other.colour_manager_),
      background_(other.background_.load(std::memory_order_acquire)) {
  // Sub-images are not copied, only metadata; a source without contents allocates nothing here.
  if (other.contents_) MutableContents().metadata = other.contents_->metadata;
}

qvxImage::~qvxImage() { qvxImage::Close(); }

void qvxImage::CheckInitialised(std::string_view operation, bool condition) const {
  if (initialised_ && condition) return;
  std::string info(GetClassName());
  info.append("::").append(operation);
  // An uninitialised image is reported as such even when the condition fails too. The class name
  // is virtual, so the text names the concrete class, as in "qvxTiledImage::Resize".
  if (!initialised_) throw qvxImageException(qvxImageErrorCode::kUninitialised, std::move(info));
  throw qvxImageException(qvxErrorCode::kInvalidParameter, std::move(info));
}

qvxVariant qvxImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  // A stored value wins over a computed one, and an empty stored value counts as missing.
  if (const qvxVariant* stored = GetMetadataMap().Find(key.GetText());
      stored && !stored->IsEmpty()) {
    return *stored;
  }
  if (key == qvxImageKey::kBackgroundColor) {
    // The first request may have to compute the colour from the pixels; later ones read the cached
    // word.
    return qvxVariant(CachedBackground(options).GetPackedRGB8());
  }
  if (key == qvxImageKey::kBitsPerChannel) return qvxVariant(GetBitsPerChannel());
  if (key == qvxImageKey::kNoChannels) return qvxVariant(GetNoChannels());
  if (key == qvxImageKey::kDataSize) return qvxVariant(static_cast<int64_t>(GetDataSize()));
  return {};
}

namespace {

// Tells a cached colour from none: black would otherwise pack to 0, the word's empty state. The
// channels fill bits 0 to 47, so this bit is free.
constexpr uint64_t kBackgroundCached = uint64_t{1} << 63;

}  // namespace

std::optional<qvxColor> qvxImage::GetCachedBackground() const {
  const uint64_t packed = background_.load(std::memory_order_acquire);
  if (!(packed & kBackgroundCached)) return std::nullopt;
  // The casts to 16 bits cut off the higher channels and the flag.
  return qvxColor(static_cast<uint16_t>(packed >> 32), static_cast<uint16_t>(packed >> 16),
                  static_cast<uint16_t>(packed), 16);
}

void qvxImage::SetCachedBackground(const qvxColor& colour, bool replace) {
  // Red 0x1234, green 0x5678 and blue 0x9ABC pack to 0x8000123456789ABC. One word lets a reader
  // see all three channels of the same colour.
  const uint64_t packed = kBackgroundCached | uint64_t{colour.GetRed16()} << 32 |
                          uint64_t{colour.GetGreen16()} << 16 | colour.GetBlue16();
  if (replace) {
    background_.store(packed, std::memory_order_release);
    return;
  }
  uint64_t none = 0;
  // Stores only if the word is still 0. A failed exchange is ignored on purpose, as it means that
  // a colour is already there.
  background_.compare_exchange_strong(none, packed, std::memory_order_acq_rel);
}

qvxColor qvxImage::CachedBackground(const qvxOptions& options) {
  if (std::optional<qvxColor> cached = GetCachedBackground()) return *cached;
  // Computed outside any lock, so that an image whose background asks its parts for theirs
  // cannot wait on itself; the first colour stored wins.
  SetCachedBackground(CalculateBackground(options), false);
  // Reads the word back instead of returning its own result, so that threads computing at the same
  // time agree on the stored colour.
  return *GetCachedBackground();
}

qvxImage::Contents& qvxImage::MutableContents() {
  if (!contents_) contents_ = std::make_unique<Contents>();
  return *contents_;
}

const qvxOptions& qvxImage::GetMetadataMap() const {
  // Reading allocates nothing: an image without contents lends out the shared empty map.
  return contents_ ? contents_->metadata : qvxEmptyOptions();
}

void qvxImage::Close() {
  // Only the sub-images go; metadata stays readable after closing.
  if (contents_) contents_->children.clear();
}

void qvxImage::SetMetadata(const qvxPropertyKey& key, const qvxVariant& value) {
  // An empty value is ignored, so it cannot be used to remove or blank a stored one.
  if (value.IsEmpty()) return;
  MutableContents().metadata[key.GetText()] = value;
}

qvxImage* qvxImage::SubImage(const qvxPropertyKey& key) {
  // The image keeps ownership, so the pointer must not be used after Close.
  return contents_ ? contents_->children.Get(key.GetText()) : nullptr;
}

void qvxImage::AddSubImage(const qvxPropertyKey& key, std::unique_ptr<qvxImage> image) {
  MutableContents().children.Set(key.GetText(), std::move(image));
}

std::unique_ptr<qvxRawBufferImage> qvxImage::ConvertToRawBuffer(const qvxOptions& options) {
  auto buffer = std::make_unique<qvxRawBufferImage>();
  // The buffer starts without a size, so the class's ConvertTo has to give it one.
  ConvertTo(*buffer, options);
  return buffer;
}

void qvxImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                 qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI");
  // Converts the whole image even for a small source rectangle. A class whose ConvertTo draws
  // through ScaleFromROIToROI must override this method, as qvxTiledImage does, or the two would
  // call each other without end.
  ConvertToRawBuffer(options)->ScaleFromROIToROI(destination, source, destination_rect, options);
}

void qvxImage::CopyToClipboard(const qvxOptions& options) {
  CheckInitialised("CopyToClipboard");
  ConvertToRawBuffer(options)->CopyToClipboard(options);
}

void qvxImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize");
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}

void qvxImage::Rotate(qvxWritableImage& destination, double degrees, const qvxOptions& options) {
  CheckInitialised("Rotate");
  ConvertToRawBuffer(options)->Rotate(destination, degrees, options);
}

void qvxImage::CopyToROI(qvxWritableImage& destination, qvxPoint point, const qvxOptions& options) {
  CheckInitialised("CopyToROI", destination.IsInitialised());
  CopyROIToROI(destination, GetBounds(), point, options);
}

void qvxImage::CopyFromROI(qvxWritableImage& destination, qvxPoint point,
                           const qvxOptions& options) {
  CheckInitialised("CopyFromROI", destination.IsInitialised());
  const qvxSize size = destination.GetPixelSize();
  // The destination's size decides how much is read: 100 by 50 at the point (10, 20) reads 10, 20
  // to 110, 70.
  const qvxRect source{point.x, point.y, point.x + size.width, point.y + size.height};
  CopyROIToROI(destination, source, {0, 0}, options);
}

void qvxImage::CopyROIToROI(qvxWritableImage& destination, qvxRect source, qvxPoint point,
                            const qvxOptions& options) {
  CheckInitialised("CopyROIToROI");
  // The target takes the source's extent, so the scale is 1: a source from 10 to 40 placed at 5
  // covers 5 to 35.
  const qvxRect target{point.x, point.y, static_cast<int32_t>(point.x + source.Width()),
                       static_cast<int32_t>(point.y + source.Height())};
  ScaleFromROIToROI(destination, source, target, options);
}

void qvxImage::CopyImageToImagePhysicalROI(qvxWritableImage& destination,
                                           const qvxOptions& options) {
  CheckInitialised("CopyImageToImagePhysicalROI", destination.IsInitialised());
  const qvxRect source = qvxRectOfSize(GetPixelSize());
  destination.CheckInitialised("PixelToPhysical");
  const qvxRect bounds = physical_bounds_;
  const qvxRect target_bounds = destination.GetPhysicalBounds();
  const qvxSize target_size = destination.GetPixelSize();
  // Places the image by its physical corners: bounds of 0 to 1000 in a destination of 400 pixels
  // spanning 0 to 4000 cover pixels 0 to 100. The rectangle may reach outside the destination, and
  // a destination without physical extent throws.
  const qvxPoint bottom_right =
      PhysicalToPixel({bounds.right, bounds.bottom}, target_bounds, target_size);
  const qvxPoint top_left = PhysicalToPixel({bounds.left, bounds.top}, target_bounds, target_size);
  ScaleFromROIToROI(destination, source, {top_left.x, top_left.y, bottom_right.x, bottom_right.y},
                    options);
}

double qvxImage::Variance(const qvxOptions& options) {
  CheckInitialised("Variance");
  return ConvertToRawBuffer(options)->Variance(options);
}

qvxColor qvxImage::CalculateBackground(const qvxOptions& options) {
  CheckInitialised("CalculateBackground");
  return ConvertToRawBuffer(options)->CalculateBackground(options);
}

std::string qvxImage::SaveAnnotation(const qvxAnnotationState&) {
  // Saving throws so that the caller learns that nothing was kept, while listing and deleting
  // below quietly act as on an empty list.
  throw qvxImageException(qvxImageErrorCode::kAnnotationSave,
                          "this type of image does not support saving annotations");
}

qvxAnnotationList qvxImage::GetAnnotations() { return {}; }

void qvxImage::DeleteAnnotation(const qvxAnnotationState&) {}

void qvxImage::DeleteAnnotation(const std::string&) {}

void qvxImage::DeleteAnnotations(qvxAnnotationList&) {}

qvxRawBufferView qvxImage::GetCompatibleRawBuffer(const qvxPixelFormatRanges& ranges,
                                                  const qvxOptions& options) {
  // front() below needs at least one range.
  if (ranges.empty()) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            std::string(GetClassName()) + "::GetCompatibleRawBuffer");
  }
  // Uses the first range's preferred format, so the order of the ranges matters to the result.
  auto converted = std::make_unique<qvxRawBufferImage>(GetPixelSize(), ranges.front().Preferred());
  converted->Paste(*this, options);
  qvxRawBufferView view;
  // The view takes over the converted image, which keeps the pixels alive after this method
  // returns.
  view.converted = std::move(converted);
  return view;
}

qvxRect qvxImage::GetPhysicalBounds() const {
  CheckInitialised("GetPhysicalBounds");
  return physical_bounds_;
}

void qvxImage::SetPhysicalBounds(const qvxRect& bounds) {
  CheckInitialised("SetPhysicalBounds");
  physical_bounds_ = bounds;
}

void qvxImage::CopyPhysicalBounds(const qvxImage& source) {
  source.CheckInitialised("GetPhysicalBounds");
  // Only the source has to be initialised. The wavelength goes along by direct assignment, so
  // overrides of SetWavelength do not run.
  physical_bounds_ = source.physical_bounds_;
  wavelength_ = source.wavelength_;
}

qvxPoint qvxImage::PixelToPhysical(qvxPoint pixel) const {
  CheckInitialised("PixelToPhysical");
  const qvxRect& b = physical_bounds_;
  // Doubles keep the products of pixels and physical extents from overflowing.
  const double w = width_;
  const double h = height_;
  // Initialised images have a size, but a tile grid may come up empty.
  const double dx = w > 0 ? (pixel.x - w * 0.5) * static_cast<double>(b.Width()) / w : 0;
  // Measured from the centre, as in PhysicalToPixel: with 100 pixels over 0 to 1000, pixel 75 lies
  // 25 * 1000 / 100 = 250 past the centre 500, at 750. A side without pixels gives the centre.
  const double dy = h > 0 ? (pixel.y - h * 0.5) * static_cast<double>(b.Height()) / h : 0;
  // A pixel far outside bounds that span most of the range has no physical point; a saturated
  // one would move what is drawn.
  constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
  auto fail = [] { throw qvxImageException(qvxErrorCode::kInvalidParameter, "PixelToPhysical"); };
  // Tested before qvxRound, whose saturation would hide the excess; the negated form rejects NaN
  // as well.
  if (!(std::abs(dx) < kHigh) || !(std::abs(dy) < kHigh)) fail();
  const qvxPoint centre = qvxRectCentre(b);
  const int64_t x = int64_t{centre.x} + qvxRound(dx);
  const int64_t y = int64_t{centre.y} + qvxRound(dy);
  // Centre and offset can each fit while their sum does not, hence the 64-bit sums.
  if (x < kLow || x > kHigh || y < kLow || y > kHigh) fail();
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

qvxSize qvxImage::PixelToPhysicalSize(qvxSize size) const {
  CheckInitialised("PixelToPhysicalSize");
  auto scale = [](int64_t physical, int32_t pixels, int32_t image_pixels) {
    if (image_pixels == 0) return 0;
    // The product is rounded to single precision before the division, so large results keep about
    // seven digits. A size has no position, so no centre is involved: 25 of 100 pixels over 1000
    // give 250.
    const float product = static_cast<float>(physical) * static_cast<float>(pixels);
    return qvxRound(static_cast<float>(double(product) / image_pixels));
  };
  return {scale(physical_bounds_.Width(), size.width, width_),
          scale(physical_bounds_.Height(), size.height, height_)};
}

qvxPhysicalInfo qvxImage::GetPhysicalInfo() {
  const qvxSize size = GetPixelSize();
  const qvxRect bounds = GetPhysicalBounds();
  auto per_pixel = [](int64_t physical, int32_t pixels) {
    // No pixels gives 0 instead of a division by zero; otherwise 50000 over 200 pixels gives 250.
    if (pixels == 0) return 0.0f;
    return static_cast<float>(double(static_cast<float>(physical)) /
                              double(static_cast<float>(pixels)));
  };
  qvxPhysicalInfo info;
  info.nm_per_pixel_x = per_pixel(bounds.Width(), size.width);
  info.nm_per_pixel_y = per_pixel(bounds.Height(), size.height);
  const qvxPoint centre = qvxRectCentre(bounds);
  info.centre_x = centre.x;
  info.centre_y = centre.y;
  // The virtual call lets a class look further, as qvxTiledImage does in tile [0][0]; a lens found
  // nowhere is reported as 0.
  const qvxVariant lens = GetMetadata(qvxImageKey::kLens, qvxEmptyOptions());
  info.lens = lens.IsEmpty() ? 0.0f : lens.ToFloat();
  return info;
}
