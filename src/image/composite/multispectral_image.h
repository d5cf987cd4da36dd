// A set of channel images of one slide area shown as one RGB image. Each selected channel is
// drawn in the colour of its wavelength and scaled by a weight the caller sets per channel; the
// channels are combined by per-sample maximum, the fluorescence group laid over the others.
//
// Options, with N a channel's index and NAME its FilterSetName: "subimage%d" (N) or else
// "subimage(%s)" (NAME) is the weight (default 1, 0 leaves the channel out);
// "subimagewavelength%d" or "subimagewavelength(%s)" the colouring wavelength (default the
// image's own). Each channel receives its wavelength as the option "wavelength".
//
// Abstract: the format readers derive their multi-channel images from it, fill the channels and
// set size, bounds, wavelength and the initialised flag.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"

class qvxMultiSpectralImage : public virtual qvxImage {
 public:
  ~qvxMultiSpectralImage() override = default;

  float GetSubImageWeight(size_t index, const qvxOptions& options) const;
  float GetSubImageWavelength(size_t index, const qvxOptions& options) const;
  // Scales every sample of the image by the weight through one look-up table, clamped to the
  // largest value of its depth.
  static void ApplySubImageLUT(qvxWritableImage& image, float weight);

  int32_t GetNoChannels() const override { return 3; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  // The first channel's, at its own size.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Deletes the channels; size, bounds, metadata and the initialised flag stay.
  void Close() override;
  // A key with the attribute "SubImage" asks that channel for its child images.
  qvxImage* SubImage(const qvxPropertyKey& key) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;

 protected:
  qvxMultiSpectralImage() = default;

  // Null entries are passed by.
  std::vector<std::unique_ptr<qvxImage>> sub_images_;

 private:
  // Whether the channel is drawn directly (the base group, IlluminationMode 0, 12 or 16) or laid
  // over the others.
  bool InBaseGroup(size_t index) const;
  qvxImage& FirstSubImage(std::string_view operation) const;
};
