/*
 * Answers the image interface for a whole CZI file by passing each request on to one of its focal
 * planes. Drawing goes to the layer nearest the requested z, while questions about pixel format,
 * channels and most metadata go to the first layer. The layers read their pixels from the file
 * held by the base class, so they have to be released before it.
 */
#include "formats/czi/czi_image.h"

#include <cstdlib>

#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

qvxCziImage::qvxCziImage(std::unique_ptr<qvxFile> file) { LoadCziFile(std::move(file)); }

// The layers go first: their sub-blocks read the file that the file-image base owns.
qvxCziImage::~qvxCziImage() { layers_.clear(); }

// Only a strictly smaller distance replaces the best layer, so on a tie the earlier one stays.
// With planes at 0 and 1000, a request for 500 gives the plane at 0.
qvxCziLayerImage* qvxCziImage::FindLayerNearestZ(int32_t z) const {
  qvxCziLayerImage* best = nullptr;
  int64_t best_z = 0;
  for (const auto& layer : layers_) {
    const int64_t layer_z = layer->GetMetadata(qvxImageKey::kPhysicalZ, qvxEmptyOptions()).ToInt();
    // The difference is taken in 64 bits, so planes at opposite ends of the 32-bit range do not
    // overflow it.
    if (!best || std::llabs(layer_z - z) < std::llabs(best_z - z)) {
      best = layer.get();
      best_z = layer_z;
    }
  }
  return best;
}

// Throws on a file without focal planes, so the getters below need no check of their own.
qvxCziLayerImage& qvxCziImage::FirstLayer(std::string_view operation) const {
  if (layers_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, "No sub images present");
  }
  static_cast<void>(operation);
  return *layers_.front();
}

int32_t qvxCziImage::GetNoChannels() const { return FirstLayer("GetNoChannels").GetNoChannels(); }

qvxPixelFormatRanges qvxCziImage::GetCompatiblePixelFormats() const {
  return FirstLayer("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxCziImage::GetPixelFormat() const {
  return FirstLayer("GetPixelFormat").GetPixelFormat();
}

int32_t qvxCziImage::GetBitsPerChannel() const {
  return FirstLayer("GetBitsPerChannel").GetBitsPerChannel();
}

// Draws into the raw buffer that the destination provides, then lets Finish complete the region.
// The drawing takes the same path as any other request, so the options pick the focal plane here
// too.
void qvxCziImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), GetBounds(),
                                                 GetColourManager(), GetPixelSize(), options);
  qvxRawBufferImage& buffer = region.Buffer();
  ScaleFromROIToROI(buffer, GetBounds(), buffer.GetBounds(), options);
  region.Finish();
}

void qvxCziImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                    qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  qvxCziLayerImage* layer = FindLayerNearestZ(GetRequestedPhysicalZ(options));
  if (!layer) throw qvxImageException(qvxImageErrorCode::kInvalidFile, "No sub images present");
  layer->ScaleFromROIToROI(destination, source, destination_rect, options);
}

qvxVariant qvxCziImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kBackgroundColor) {
    return qvxVariant(CachedBackground(options).GetPackedRGB8());
  }
  // The file's own format; a layer would answer with its sub-blocks' decoder's.
  if (key == qvxImageKey::kFormat) return qvxVariant("Zeiss CZI Image (czi)");
  // An empty value from the layer means that it does not know the key; only then does the general
  // image answer.
  if (!layers_.empty()) {
    qvxVariant value = layers_.front()->GetMetadata(key, options);
    if (value.HasValue()) return value;
  }
  return qvxImage::GetMetadata(key, options);
}

void qvxCziImage::Close() {
  // The layers go before the base class closes the file. An image that is not initialised skips
  // straight to the base.
  if (IsInitialised()) layers_.clear();
  qvxFileImage::Close();
}

void qvxCziImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}

// Takes the plane nearest z 0 whatever z the options ask for, so the file has one background for
// all its planes. Without layers it is the default colour.
qvxColor qvxCziImage::CalculateBackground(const qvxOptions& options) {
  CheckInitialised("CalculateBackground");
  qvxCziLayerImage* layer = FindLayerNearestZ(0);
  if (!layer) return qvxColor();
  return qvxColor(layer->GetMetadata(qvxImageKey::kBackgroundColor, options).ToDword());
}

std::unique_ptr<qvxImage> qvxOpenCziFile(std::unique_ptr<qvxFile> file) {
  return std::make_unique<qvxCziImage>(std::move(file));
}
