/*
 * Lends the raw buffer's pixel operations to images that store their pixels in another way, and
 * brings drawings back into their owner. An operation runs to its end in a temporary and reaches
 * the image through Paste afterwards, so one that throws leaves the image's pixels alone.
 * GetRawRegion serves writers that draw on their own: the region lends them a buffer, and Finish
 * pastes it into the owner. Where the buffer is the owner itself there is no temporary, and Finish
 * has nothing to do.
 */
#include "image/writable_image.h"

#include <utility>

#include "foundation/filename.h"
#include "foundation/io/local_file.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/raw_buffer_image.h"

namespace {

// The road of the base pixel operations: this image into a temporary raw buffer, the buffer's
// own operation, and the result pasted back over the whole image.
template <typename Operation>
void ThroughRawBuffer(qvxWritableImage& image, std::string_view name, Operation operation) {
  image.CheckInitialised(name);
  // Starts without size or format; the conversion on the next line has to set both.
  qvxRawBufferImage buffer;
  image.ConvertTo(buffer, qvxEmptyOptions());
  // qvxRawBufferImage must override each operation called here. One that it inherited from this
  // class would come back to this function without end.
  operation(buffer);
  image.Paste(buffer, qvxEmptyOptions());
}

}  // namespace

void qvxWritableImage::Cls(const qvxColor& colour, qvxRect rect) {
  // Capturing by reference holds because the operation runs before ThroughRawBuffer returns.
  ThroughRawBuffer(*this, "Cls", [&](qvxRawBufferImage& buffer) { buffer.Cls(colour, rect); });
}

void qvxWritableImage::Cls(const qvxColor& colour) {
  ThroughRawBuffer(*this, "Cls", [&](qvxRawBufferImage& buffer) { buffer.Cls(colour); });
}

void qvxWritableImage::LoadFromFile(const std::string& file_name) {
  CheckInitialised("LoadFromFile");
  std::unique_ptr<qvxImage> loaded = OpenImageFromPath(qvxFilename(file_name), true);
  Paste(*loaded, qvxEmptyOptions());
}

void qvxWritableImage::Flip() {
  ThroughRawBuffer(*this, "Flip", [](qvxRawBufferImage& buffer) { buffer.Flip(); });
}

void qvxWritableImage::Sharpen() {
  ThroughRawBuffer(*this, "Sharpen", [](qvxRawBufferImage& buffer) { buffer.Sharpen(); });
}

void qvxWritableImage::Invert() {
  ThroughRawBuffer(*this, "Invert", [](qvxRawBufferImage& buffer) { buffer.Invert(); });
}

void qvxWritableImage::ReplaceColor(const qvxColor& colour, const qvxColor& new_colour) {
  ThroughRawBuffer(*this, "ReplaceColor",
                   [&](qvxRawBufferImage& buffer) { buffer.ReplaceColor(colour, new_colour); });
}

void qvxWritableImage::ShadeCorrect(qvxImage& reference) {
  ThroughRawBuffer(*this, "ShadeCorrect",
                   [&](qvxRawBufferImage& buffer) { buffer.ShadeCorrect(reference); });
}

void qvxWritableImage::ApplyLUTs(const qvxLookupTable& red, const qvxLookupTable& green,
                                 const qvxLookupTable& blue) {
  ThroughRawBuffer(*this, "ApplyLUTs",
                   [&](qvxRawBufferImage& buffer) { buffer.ApplyLUTs(red, green, blue); });
}

void qvxWritableImage::Max(qvxImage& image, const qvxOptions& options) {
  ThroughRawBuffer(*this, "Max", [&](qvxRawBufferImage& buffer) { buffer.Max(image, options); });
}

void qvxWritableImage::Overlay(qvxImage& image, const qvxOptions& options) {
  ThroughRawBuffer(*this, "Overlay",
                   [&](qvxRawBufferImage& buffer) { buffer.Overlay(image, options); });
}

qvxRawRegion qvxWritableImage::GetRawRegion(const qvxPixelFormatRanges& ranges, qvxRect rect,
                                            qvxColourManager* colour_manager, qvxSize size,
                                            const qvxOptions&) {
  if (ranges.empty()) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            std::string(GetClassName()) + "::GetRawRegion");
  }
  if (size.width == 0 && size.height == 0) size = GetPixelSize();
  // The sequence of the ranges decides the format here: the first one is taken without comparing
  // it with the image's own.
  return qvxRawRegion(*this, rect, ranges.front().Preferred(), size, colour_manager);
}

void qvxWritableImage::Paste(qvxImage& source, const qvxOptions& options) {
  Paste(source, source.GetBounds(), options);
}

qvxRawRegion::qvxRawRegion(qvxRawBufferImage& direct, qvxRect rect)
    : owner_(&direct), buffer_(&direct), rect_(rect) {}

qvxRawRegion::qvxRawRegion(qvxWritableImage& owner, qvxRect rect, const qvxPixelFormat& format,
                           qvxSize size, qvxColourManager* colour_manager)
    : owner_(&owner), rect_(rect) {
  // Writers use the owner's coordinates, so the temporary has the full `size` and not that of
  // `rect`: for {10, 10, 20, 20} in a 100 x 80 owner it is still 100 x 80.
  auto temporary = std::make_unique<qvxRawBufferImage>(size, format);
  temporary->AttachColourManager(colour_manager);
  // A rectangle that covers the whole owner is overwritten whole by the caller.
  if (rect != owner.GetBounds()) owner.ConvertTo(*temporary, qvxEmptyOptions());
  temporary_ = std::move(temporary);
  buffer_ = temporary_.get();
}

// buffer_ is declared before temporary_ and so is initialised first, while the parameter still
// holds the image. With the members in the other order, buffer_ would be null.
qvxRawRegion::qvxRawRegion(qvxWritableImage& owner, qvxRect rect,
                           std::unique_ptr<qvxRawBufferImage> temporary)
    : owner_(&owner), buffer_(temporary.get()), temporary_(std::move(temporary)), rect_(rect) {}

// The temporary keeps its heap address, so the transferred buffer_ stays right. The emptied region
// has no temporary, and a Finish on it returns before it would use the null owner.
qvxRawRegion::qvxRawRegion(qvxRawRegion&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      temporary_(std::move(other.temporary_)),
      rect_(other.rect_) {}

void qvxRawRegion::Finish() {
  // Also makes a second Finish harmless, as the first one empties temporary_.
  if (!temporary_) return;
  // Released first, so that a failed write-back is not attempted again by the destructor.
  std::unique_ptr<qvxRawBufferImage> temporary = std::move(temporary_);
  // The temporary is destroyed when this function ends while buffer_ still points to it, so
  // Buffer() must not be used after Finish on a region that had one.
  owner_->Paste(*temporary, rect_, qvxEmptyOptions());
}

// Reached with a temporary only while a failure unwinds (every drawing ends with Finish): what
// was drawn is dropped, so that the failure travels and the owner stays as it was.
qvxRawRegion::~qvxRawRegion() = default;
