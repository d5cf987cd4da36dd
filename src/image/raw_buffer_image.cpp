/*
 * Holds the life cycle of a raw image and the ways pixels get into and out of it. Init builds a
 * zeroed buffer and then replaces size, format and pixels together; Paste and GetRawRegion call it
 * when the dimensions must change. Conversions end in Paste: ConvertTo and GetCompatibleRawBuffer
 * hand this image to a destination's Paste, which, for a raw destination, runs a loaded colour
 * manager's transform or ConvertPixels. GetRawRegion decides whether a writer draws straight into
 * this buffer or into a temporary that is pasted back.
 */
#include "image/raw_buffer_image.h"

#include <utility>

#include "foundation/exception.h"
#include "image/colour_manager.h"
#include "image/image_exception.h"
#include "image/kit_adapter.h"
#include "image/sample_access.h"

namespace {

std::string Info(std::string_view operation) {
  return std::string("qvxRawBufferImage::").append(operation);
}

// Formats of one or two whole bytes per channel, in one or three channels: what the kit has a
// pixel type for.
std::optional<kit::PixelType> KitPixelType(const qvxPixelFormat& format) {
  // A 12-bit channel under kWholeBytes occupies a 16-bit word and so counts as words, while 12
  // bits under kBits do not pass this test. A full 16 bits pass under either packing.
  const bool words = format.bits_per_channel == 16 ||
                     (format.packing == qvxPacking::kWholeBytes && format.bits_per_channel > 8 &&
                      format.bits_per_channel <= 16);
  const bool bytes = format.HasByteSamples();
  if (format.channels == 1 && bytes) return kit::PixelType::kMono8;
  if (format.channels == 1 && words) return kit::PixelType::kMono16;
  if (format.channels == 3 && bytes) return kit::PixelType::kColor8;
  if (format.channels == 3 && words) return kit::PixelType::kColor16;
  return std::nullopt;
}

}  // namespace

qvxRawBufferImage::qvxRawBufferImage(int32_t width, int32_t height) {
  Init({width, height}, kDefaultPixelFormat);
}

qvxRawBufferImage::qvxRawBufferImage(qvxSize size, const qvxPixelFormat& format) {
  Init(size, format);
}

// qvxImage is a virtual base, so this class has to pass `other` to it itself; left out of the
// list, it would be default-constructed and the copy would lose that state.
qvxRawBufferImage::qvxRawBufferImage(const qvxRawBufferImage& other)
    : qvxImage(other), qvxBufferImage(other), qvxRawImage(other) {}

void qvxRawBufferImage::Init(qvxSize size, const qvxPixelFormat& format) {
  if (size.width < 1 || size.height < 1) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, Info("Init"));
  }
  qvxPixelFormat resolved = format;
  if (resolved.IsUnspecified()) resolved = format_.IsUnspecified() ? kDefaultPixelFormat : format_;
  // Made before anything changes, so that a refused size leaves the image as it was. The
  // buffer refuses sizes of 2^32 bytes and more.
  const uint64_t bytes = uint64_t(resolved.GetBytesPerLine(size.width)) * uint64_t(size.height);
  qvxBuffer pixels;
  pixels.AllocateZeroed(bytes, "Bitmap image buffer");
  Close();
  SetPixelSize(size);
  format_ = resolved;
  // Addresses obtained from GetPixelAddress before this point belong to the old pixels and must be
  // fetched again.
  buffer_ = std::move(pixels);
  SetInitialised();
}

uint8_t* qvxRawBufferImage::GetPixelAddress(qvxPoint point, bool check) {
  const bool inside = !check || qvxRectOfSize(GetPixelSize()).Contains(point);
  CheckInitialised("GetPixelAddress", inside);
  const int64_t bytes_per_line = GetBytesPerLine();
  int64_t offset = 0;
  if (format_.packing == qvxPacking::kBits) {
    // The byte that holds the pixel's first bit.
    const uint64_t bits = uint64_t(point.x) * format_.GetBitsPerPixel();
    // At 1 bit per pixel, x = 13 gives bit 13 and so byte 1 of the row. The caller gets the byte
    // and has to work out the bit within it.
    offset = static_cast<int64_t>(bits / 8) + int64_t{point.y} * bytes_per_line;
    check = true;
  } else {
    offset = int64_t{point.x} * format_.GetBytesPerPixel() + int64_t{point.y} * bytes_per_line;
  }
  // The rectangle test above is what rejects an x past the row end; this one compares with the
  // whole buffer, where such an x would merely fall into the next row.
  if (check && (offset < 0 || offset >= int64_t{buffer_.GetSize()})) {
    throw qvxException(qvxErrorCode::kInvalidParameter, "qvxBuffer::GetPointer", true);
  }
  return buffer_.GetPointer().Get() + offset;
}

const uint8_t* qvxRawBufferImage::GetPixelAddress(qvxPoint point, bool check) const {
  return const_cast<qvxRawBufferImage*>(this)->GetPixelAddress(point, check);
}

void qvxRawBufferImage::FillBuffer(uint8_t value) {
  for (uint8_t& byte : buffer_.Bytes()) byte = value;
}

qvxPixelFormatRanges qvxRawBufferImage::GetCompatiblePixelFormats() const {
  // Packing and order are the same at both ends of a range, so each combination needs its own
  // entry. The sequence matters to code that falls back on ranges.front().
  auto range = [](uint32_t packing, uint32_t order) {
    return qvxPixelFormatRange{{1, 1, packing, 0, order},
                               {16, 3, packing, kAnyRowAlignment, order}};
  };
  return {range(qvxPacking::kBits, qvxChannelOrder::kGrey),
          range(qvxPacking::kWholeBytes, qvxChannelOrder::kGrey),
          range(qvxPacking::kWholeBytes, qvxChannelOrder::kRgb),
          range(qvxPacking::kBits, qvxChannelOrder::kRgb),
          range(qvxPacking::kBits, qvxChannelOrder::kBgr),
          range(qvxPacking::kWholeBytes, qvxChannelOrder::kBgr)};
}

void qvxRawBufferImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  // Paste handles a raw source itself and does not call ConvertTo on it, so the two methods do not
  // call each other in a circle.
  destination.Paste(*this, GetBounds(), options);
}

qvxRawBufferView qvxRawBufferImage::GetCompatibleRawBuffer(const qvxPixelFormatRanges& ranges,
                                                           const qvxOptions& options) {
  qvxRawBufferView view;
  if (qvxFitsAny(ranges, format_)) {
    // Nothing is copied here: the view refers to this image and must not outlive it.
    view.image = this;
    return view;
  }
  if (ranges.empty())
    throw qvxImageException(qvxErrorCode::kInvalidParameter, Info("GetCompatibleRawBuffer"));
  // The new image already has the source's size, so Paste keeps its buffer and format and just
  // fills it.
  view.converted = std::make_unique<qvxRawBufferImage>(GetPixelSize(), ranges.front().Preferred());
  view.converted->Paste(*this, options);
  return view;
}

qvxRawRegion qvxRawBufferImage::GetRawRegion(const qvxPixelFormatRanges& ranges, qvxRect rect,
                                             qvxColourManager* colour_manager, qvxSize size,
                                             const qvxOptions&) {
  if (ranges.empty())
    throw qvxImageException(qvxErrorCode::kInvalidParameter, Info("GetRawRegion"));
  const bool any_size = size.width == 0 && size.height == 0;
  for (const qvxPixelFormatRange& range : ranges) {
    if (format_.IsUnspecified()) {
      format_ = range.Preferred();
    } else if (!range.Fits(format_)) {
      continue;
    }
    // Init zeroes the pixels, so asking for another size drops what the image held.
    if (!any_size && size != GetPixelSize()) Init(size, format_);
    if (!colour_manager) return qvxRawRegion(*this, rect);
    // Pixels drawn through a colour manager reach this image through its transform.
    auto copy = std::make_unique<qvxRawBufferImage>(*this);
    // Paste looks for the manager on its source. When Finish pastes this copy back, a loaded
    // manager therefore transforms the drawn pixels on their way in.
    copy->AttachColourManager(colour_manager);
    return qvxRawRegion(*this, rect, std::move(copy));
  }
  // No range accepts the current format. A range whose upper channel count equals this image's is
  // preferred, so a three-channel image offered a one-channel range and then a three-channel one
  // takes the second; failing that, the first range serves.
  const qvxPixelFormatRange* chosen = &ranges.front();
  for (const qvxPixelFormatRange& range : ranges) {
    if (range.maximum.channels == format_.channels) {
      chosen = &range;
      break;
    }
  }
  return qvxRawRegion(*this, rect, chosen->Preferred(), any_size ? GetPixelSize() : size,
                      colour_manager);
}

void qvxRawBufferImage::Paste(qvxImage& source, qvxRect rect, const qvxOptions&) {
  auto* raw = dynamic_cast<qvxRawBufferImage*>(&source);
  if (!raw) {
    source.ConvertTo(*this, qvxEmptyOptions());
    return;
  }
  if (raw == this) return;
  raw->CheckInitialised("ConvertTo");
  // Both layouts are checked before anything of this image changes.
  qvxSampleBytes(raw->format_, "Paste");
  // An unspecified format is judged as the default because Init below will resolve it to that.
  qvxSampleBytes(format_.IsUnspecified() ? kDefaultPixelFormat : format_, "Paste");
  if (!IsInitialised()) {
    Init(raw->GetPixelSize(), kUnspecifiedPixelFormat);
    if (rect.IsEmpty()) rect = GetBounds();
  }
  // A manager that is attached but not loaded falls through to the plain conversion.
  if (qvxColourManager* manager = raw->GetColourManager(); manager && manager->IsLoaded()) {
    manager->TransformColours(*raw, *this, rect);
    return;
  }
  // Remaking the image zeroes it, so pixels outside a partial rectangle are zero afterwards.
  if (GetPixelSize() != raw->GetPixelSize()) Init(raw->GetPixelSize(), format_);
  // Zero edges are resolved before the emptiness test: on a 100 x 80 image, {10, 20, 0, 0} becomes
  // {10, 20, 100, 80} instead of counting as empty.
  if (rect.right == 0) rect.right = width_;
  if (rect.bottom == 0) rect.bottom = height_;
  rect = qvxIntersect(rect, GetBounds());
  if (rect.IsEmpty()) return;
  ConvertPixels(*raw, rect);
}

const qvxIppInterface& qvxRawBufferImage::GetIppInterface() const {
  // Looked up on each call, so the adapter follows format_ when Init or GetRawRegion changes it.
  const std::optional<kit::PixelType> type = KitPixelType(format_);
  if (!type) throw qvxImageException(qvxImageErrorCode::kNotSupported, Info("GetIppInterface"));
  return qvxIppInterface::ForType(*type);
}
