// One channel of a multi-channel slide shown in the colour of a requested wavelength: the
// option "wavelength", else the wavelength at which the channel was recorded.

#pragma once

#include <memory>

#include "image/composite/inner_image.h"
#include "image/image.h"

class qvxSingleWavelengthImage : public virtual qvxImage {
 public:
  // Takes the source, with its pixel size and physical bounds, recorded at `wavelength` (nm).
  // A null or uninitialised source fails with code 8 or 1029.
  qvxSingleWavelengthImage(std::unique_ptr<qvxImage> source, float wavelength);

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return "qvxSingleWavelengthImage"; }
  // 8-bit whole bytes of the source's channel count, any row alignment: grey, or BGR then RGB.
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  // The source draws, then the destination rectangle (and nothing around it) is recoloured.
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Deletes the source.
  void Close() override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;

 private:
  void Colour(qvxWritableImage& destination, qvxRect rect, qvxSize size, const qvxOptions& options);

  qvxInnerImage source_;
};
