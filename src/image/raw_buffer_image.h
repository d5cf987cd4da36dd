// An uncompressed image in memory: rows of pixels in one buffer, laid out as its pixel format
// says, row 0 at the top. The currency of the image model: regions are produced into it, the
// imaging kit works on it, other images convert into it to have pixel work done.
//
// Channels of whole bytes hold one byte up to 8 bits, else a little-endian 16-bit word whose low
// bits hold the value. New pixels and row padding are zero.

#pragma once

#include <cstdint>
#include <memory>

#include "image/buffer_image.h"
#include "image/raw_image.h"

class qvxIppInterface;
struct qvxColourAdjustment;

class qvxRawBufferImage : public qvxBufferImage, public qvxRawImage {
 public:
  // Empty and uninitialised, format unspecified: a destination that Paste, ConvertTo and
  // GetRawRegion initialise.
  qvxRawBufferImage() = default;
  // The default format.
  qvxRawBufferImage(int32_t width, int32_t height);
  qvxRawBufferImage(qvxSize size, const qvxPixelFormat& format);
  // Own pixels with the same bytes; no child images.
  qvxRawBufferImage(const qvxRawBufferImage& other);
  ~qvxRawBufferImage() override = default;

  // (Re)makes the image. A size below 1 fails with code 8 and leaves the image as it was; the
  // unspecified format keeps the current one, or takes the default.
  void Init(qvxSize size, const qvxPixelFormat& format);
  // With the check, a point outside fails with code 8.
  uint8_t* GetPixelAddress(qvxPoint point, bool check = true);
  const uint8_t* GetPixelAddress(qvxPoint point, bool check = true) const;
  // Sets every byte, padding included.
  void FillBuffer(uint8_t value);

  uint64_t GetDataSize() const override { return buffer_.GetSize(); }
  std::string_view GetClassName() const override { return "qvxRawBufferImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void Close() override {}
  qvxRawBufferView GetCompatibleRawBuffer(const qvxPixelFormatRanges& ranges,
                                          const qvxOptions& options) override;

  // Resampling, rotation and copying through the imaging kit.
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  void Rotate(qvxWritableImage& destination, double degrees, const qvxOptions& options) override;
  void CopyROIToROI(qvxWritableImage& destination, qvxRect source, qvxPoint point,
                    const qvxOptions& options) override;
  // Recolours a rectangle of a three-channel image in place: the intensity of the channel that
  // the source wavelength picks (the largest sample when it is 0) times the target's colour.
  // An empty rectangle means the whole image.
  void ColourByWavelength(float target, float source, qvxRect rect);

  // Pixel operations.
  void Cls(const qvxColor& colour, qvxRect rect) override;
  void Cls(const qvxColor& colour) override;
  void Flip() override;
  void Sharpen() override;
  void Invert() override;
  void ReplaceColor(const qvxColor& colour, const qvxColor& new_colour) override;
  void ShadeCorrect(qvxImage& reference) override;
  void ApplyLUTs(const qvxLookupTable& red, const qvxLookupTable& green,
                 const qvxLookupTable& blue) override;
  void ApplyColourCorrection(const qvxColourAdjustment& adjustment);
  void Max(qvxImage& image, const qvxOptions& options) override;
  void Overlay(qvxImage& image, const qvxOptions& options) override;
  double Variance(const qvxOptions& options) override;
  qvxColor CalculateBackground(const qvxOptions& options) override;
  void CopyToClipboard(const qvxOptions& options) override;

  qvxRawRegion GetRawRegion(const qvxPixelFormatRanges& ranges, qvxRect rect,
                            qvxColourManager* colour_manager, qvxSize size,
                            const qvxOptions& options) override;
  using qvxWritableImage::Paste;
  // Converts the source's pixels to this image's format. An uninitialised destination takes
  // the source's size (and keeps a format it had, or takes the default); a destination of
  // another size is remade at the source's size. An edge of 0 on the right or bottom stands for
  // the image's width or height.
  void Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) override;

  // The adapter of the kit for this image's pixel type; formats the kit has no type for fail
  // with 1024.
  const qvxIppInterface& GetIppInterface() const;

 private:
  // Samples of the rectangle, channels mapped to this image's and depth converted.
  void ConvertPixels(const qvxRawBufferImage& source, qvxRect rect);
};

// Six float factors of a colour adjustment; the neutral record is {1, 0, 1, 1, 1, 1}.
struct qvxColourAdjustment {
  float gamma = 1;
  float brightness = 0;
  float contrast = 1;
  float red = 1;
  float green = 1;
  float blue = 1;

  bool operator==(const qvxColourAdjustment&) const = default;
};
