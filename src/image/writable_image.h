// Images that accept pixels, and the write-back guard through which every drawing operation
// writes into a destination: GetRawRegion hands out a raw buffer for a rectangle of the
// destination in a format the writer can produce, and the region's Finish puts what was drawn
// there into the destination.
//
// A class that implements Paste (rectangle form) and ConvertTo gets the pixel operations through
// front ends that work on a temporary raw buffer image and paste it back.

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "image/image.h"

// One entry per possible sample value: bytes for images of one byte per channel, else 16-bit
// words. A sample beyond the last entry reads the last entry.
struct qvxLookupTable {
  std::span<const uint8_t> bytes;
  std::span<const uint16_t> words;

  bool IsEmpty() const { return bytes.empty() && words.empty(); }
};

class qvxRawRegion;

class qvxWritableImage : public virtual qvxImage {
 public:
  std::string_view GetClassName() const override { return "qvxWritableImage"; }

  // The rectangle is clipped to the image.
  virtual void Cls(const qvxColor& colour, qvxRect rect);
  virtual void Cls(const qvxColor& colour);
  // Opens the file as an image and draws it over this one from the top left, at its own size.
  virtual void LoadFromFile(const std::string& file_name);
  // Reverses the order of the rows.
  virtual void Flip();
  // One pass of the fixed 3 x 3 filter; the one-pixel frame stays.
  virtual void Sharpen();
  virtual void Invert();
  virtual void ReplaceColor(const qvxColor& colour, const qvxColor& new_colour);
  virtual void ShadeCorrect(qvxImage& reference);
  virtual void ApplyLUTs(const qvxLookupTable& red, const qvxLookupTable& green,
                         const qvxLookupTable& blue);
  virtual void Max(qvxImage& image, const qvxOptions& options);
  virtual void Overlay(qvxImage& image, const qvxOptions& options);

  // A raw buffer of `rect` of this image in a format of the ranges; `size` {0, 0} means this
  // image's size. The base always works through a temporary.
  virtual qvxRawRegion GetRawRegion(const qvxPixelFormatRanges& ranges, qvxRect rect,
                                    qvxColourManager* colour_manager, qvxSize size,
                                    const qvxOptions& options);
  // The source's bounds of it, from the top left of this image.
  virtual void Paste(qvxImage& source, const qvxOptions& options);
  // The source's pixels of the rectangle into the same rectangle of this image.
  virtual void Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) = 0;
};

// Draw into Buffer() in the owner's own coordinates, then Finish(), which writes a temporary back
// and reports a failed write-back. A region destroyed without Finish (while an exception unwinds)
// writes nothing back: a failed drawing leaves the owner as it was.
class qvxRawRegion {
 public:
  // Direct access: the owner itself, which needs no write-back.
  qvxRawRegion(qvxRawBufferImage& direct, qvxRect rect);
  // Through a temporary of `size` in `format`, pre-filled with the owner's pixels unless `rect`
  // covers the whole owner, and pasted back into `rect`.
  qvxRawRegion(qvxWritableImage& owner, qvxRect rect, const qvxPixelFormat& format, qvxSize size,
               qvxColourManager* colour_manager);
  // A temporary made by the caller.
  qvxRawRegion(qvxWritableImage& owner, qvxRect rect, std::unique_ptr<qvxRawBufferImage> temporary);
  qvxRawRegion(qvxRawRegion&& other) noexcept;
  qvxRawRegion& operator=(qvxRawRegion&&) = delete;
  ~qvxRawRegion();

  qvxRawBufferImage& Buffer() const { return *buffer_; }
  const qvxRect& Rect() const { return rect_; }
  bool HasTemporary() const { return temporary_ != nullptr; }
  void Finish();

 private:
  qvxWritableImage* owner_ = nullptr;
  qvxRawBufferImage* buffer_ = nullptr;
  std::unique_ptr<qvxRawBufferImage> temporary_;
  qvxRect rect_;
};
