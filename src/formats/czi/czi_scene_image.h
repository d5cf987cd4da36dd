// One scene of one focal plane of a CZI file: its channel pyramids combined as a multispectral
// image, clipped by the span mask of the scan area, so that a region shows only what was
// scanned and leaves the rest of the destination as it was.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/czi/span_mask.h"
#include "image/composite/multispectral_image.h"

class qvxCziSceneImage : public qvxMultiSpectralImage {
 public:
  // Takes the channel pyramids, lowest channel first; size and bounds are the first one's.
  qvxCziSceneImage(qvxSpanMask mask, std::vector<std::unique_ptr<qvxImage>> channels);
  ~qvxCziSceneImage() override;

  // Counts of the red, green and blue samples of a 256 x 256 rendering, inside the mask.
  using Histograms = std::array<std::array<uint32_t, 256>, 3>;
  Histograms ComputeRgbHistograms(const qvxOptions& options);

  // The samples of a pixel over all channels: three for one brightfield BGR channel, one per
  // grey fluorescence channel.
  int32_t GetNoChannels() const override;
  // The channels (sub-images) themselves.
  int32_t GetChannelCount() const { return static_cast<int32_t>(sub_images_.size()); }
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return "qvxCziSceneImage"; }
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // The peaks of the histograms, drawn together where they disagree.
  qvxColor CalculateBackground(const qvxOptions& options) override;

  // Whether drawing `source` into a rectangle of `size` writes every pixel of it: the source
  // lies within the scene and the mask lets all of the rendering through.
  bool PaintsWhole(const qvxRect& source, qvxSize size) const;

 private:
  // The mask's rows that output row y samples: its own and those one step above and below (rows
  // of nothing where there are none).
  struct MaskRows {
    const qvxSpanRow* previous;
    const qvxSpanRow* current;
    const qvxSpanRow* next;
  };
  // Nullopt once the rows run past the mask.
  std::optional<MaskRows> RowsAround(int64_t y, double step, double start) const;
  // The spans of output row y that the mask covers in its row and one step above and below;
  // nullopt once the rows run past the mask.
  std::optional<qvxSpanRow> UsableSpans(int64_t y, double step, double start) const;
  // The columns of row y of a rendering of `source` at `size` that the mask lets through, within
  // the rendering and none empty; nullopt once the rows run past the mask.
  std::optional<qvxSpanRow> OutputRuns(int64_t y, const qvxRect& source, qvxSize size) const;
  // The same from the usable spans of the row.
  static qvxSpanRow RunsOf(qvxSpanRow spans, const qvxRect& source, qvxSize size);

  qvxSpanMask mask_;
};

// Peaks of three 256-bin histograms, as the scene's background estimate takes them.
qvxColor qvxHistogramPeakColour(const qvxCziSceneImage::Histograms& histograms);
