// A fluorescence image whose three colour channels each hold the intensity seen through one
// filter set, shown in display colours: each output pixel is the saturating sum of the filter
// sets' colours, each scaled by its channel's intensity and by the weight "subimage%d" (default 1).

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/composite/inner_image.h"
#include "image/image.h"

// One filter set as the reader found it; the colour components lie in [0, 1].
struct qvxFilterSet {
  std::string name;
  float red = 0;
  float green = 0;
  float blue = 0;
  int32_t exposure_time = 0;  // kept for the reader
  int32_t digital_gain = 0;
};

class qvxInterleavedMultiSpectralImage : public qvxImage {
 public:
  qvxInterleavedMultiSpectralImage() = default;

  // Takes the source, one filter set per channel in red, green, blue order, and initialises the
  // image. A count that differs from the source's channels fails with code 8; the source is then
  // left with the caller, and the image has lost any previous source.
  void SetImage(std::unique_ptr<qvxImage>&& source, std::vector<qvxFilterSet> filter_sets);
  // Turns the rectangle of the image from filter intensities into display colours, in place.
  // Only 8-bit samples and three filter sets are supported (1028).
  void MixFilterSets(qvxRawBufferImage& image, qvxRect rect, const qvxOptions& options) const;

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return "qvxInterleavedMultiSpectralImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  // The whole image, mixed, into the whole destination.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Deletes the source; the filter sets and the initialised flag stay.
  void Close() override;

  const std::vector<qvxFilterSet>& GetFilterSets() const { return filter_sets_; }

 private:
  qvxInnerImage source_;
  std::vector<qvxFilterSet> filter_sets_;
};
