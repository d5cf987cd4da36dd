#include "image/composite/single_wavelength_image.h"

#include "image/image_exception.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

qvxSingleWavelengthImage::qvxSingleWavelengthImage(std::unique_ptr<qvxImage> source,
                                                   float wavelength) {
  if (!source) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            "qvxSingleWavelengthImage::qvxSingleWavelengthImage");
  }
  physical_bounds_ = source->GetPhysicalBounds();
  SetPixelSize(source->GetPixelSize());
  wavelength_ = wavelength;
  source_ = qvxInnerImage(std::move(source));
  SetInitialised();
}

int32_t qvxSingleWavelengthImage::GetNoChannels() const {
  return source_.Get(*this, "GetNoChannels").GetNoChannels();
}

uint64_t qvxSingleWavelengthImage::GetDataSize() const {
  return source_.Get(*this, "GetDataSize").GetDataSize();
}

qvxPixelFormat qvxSingleWavelengthImage::GetPixelFormat() const {
  return source_.Get(*this, "GetPixelFormat").GetPixelFormat();
}

int32_t qvxSingleWavelengthImage::GetBitsPerChannel() const {
  return source_.Get(*this, "GetBitsPerChannel").GetBitsPerChannel();
}

qvxPixelFormatRanges qvxSingleWavelengthImage::GetCompatiblePixelFormats() const {
  CheckInitialised("GetCompatiblePixelFormats");
  const auto channels = static_cast<uint32_t>(GetNoChannels());
  const auto range = [channels](uint32_t order) {
    return qvxPixelFormatRange{
        qvxPixelFormat(8, channels, qvxPacking::kWholeBytes, 0, order),
        qvxPixelFormat(8, channels, qvxPacking::kWholeBytes, kAnyRowAlignment, order)};
  };
  if (channels == 1) return {range(qvxChannelOrder::kGrey)};
  if (channels == 3) return {range(qvxChannelOrder::kBgr), range(qvxChannelOrder::kRgb)};
  return {range(qvxChannelOrder::kBgr)};
}

void qvxSingleWavelengthImage::Colour(qvxWritableImage& destination, qvxRect rect, qvxSize size,
                                      const qvxOptions& options) {
  const qvxVariant option = options.Get("wavelength");
  const float target = option.IsEmpty() ? wavelength_ : option.ToFloat();
  qvxRawRegion region =
      destination.GetRawRegion(GetCompatiblePixelFormats(), rect, colour_manager_, size, options);
  qvxRawBufferImage& buffer = region.Buffer();
  // Only the rectangle drawn is recoloured: the write image may be the whole destination, whose
  // other pixels a neighbour has already coloured. An empty rectangle would mean all of it.
  const qvxRect inside = qvxIntersect(rect, buffer.GetBounds());
  if (!inside.IsEmpty()) buffer.ColourByWavelength(target, wavelength_, inside);
  region.Finish();
}

void qvxSingleWavelengthImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                                 qvxRect destination_rect,
                                                 const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  source_.Get(*this, "ScaleFromROIToROI")
      .ScaleFromROIToROI(destination, source, destination_rect, options);
  Colour(destination, destination_rect, destination.GetPixelSize(), options);
}

void qvxSingleWavelengthImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  source_.Get(*this, "ConvertTo").ConvertTo(destination, options);
  Colour(destination, destination.GetBounds(), destination.GetPixelSize(), options);
}

qvxVariant qvxSingleWavelengthImage::GetMetadata(const qvxPropertyKey& key,
                                                 const qvxOptions& options) {
  CheckInitialised("GetMetadata");
  return source_.Get(*this, "GetMetadata").GetMetadata(key, options);
}

void qvxSingleWavelengthImage::Close() { source_.Reset(); }

void qvxSingleWavelengthImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}
