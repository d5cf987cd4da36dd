/*
 * Draws the channels of one scene as a composite and lets only the pixels inside the scene's mask
 * reach the destination. For each output row, three mask rows are intersected, trimmed and
 * converted to runs of output columns. A request the mask leaves whole is drawn straight into the
 * target, while others go through a temporary rendering from which the runs are copied. The same
 * mask rows restrict the histograms from which the background colour is estimated. Mask
 * coordinates are scene pixels, so each step converts between these and output pixels.
 */
#include "formats/czi/czi_scene_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

namespace {

constexpr int32_t kHistogramRender = 256;
// Peaks of the three channels closer than this are taken as the glass colour as they are.
constexpr int32_t kPeakAgreement = 25;

// Integer columns of a span, clamped so that no span reaches outside the rendering.
struct Columns {
  // Half-open, so first == last means an empty span.
  int64_t first;
  int64_t last;  // one past
};

// Rounds outwards, so a column that is only partly covered is included. With a step of 4, the span
// 10 to 25 gives columns 2 up to 7.
Columns OutputColumns(double x0, double x1, double step, int64_t width) {
  const auto first = static_cast<int64_t>(std::floor(x0 / step));
  const auto last = static_cast<int64_t>(std::ceil(x1 / step));
  return {std::clamp<int64_t>(first, 0, width), std::clamp<int64_t>(last, 0, width)};
}

}  // namespace

qvxCziSceneImage::qvxCziSceneImage(qvxSpanMask mask,
                                   std::vector<std::unique_ptr<qvxImage>> channels)
    : mask_(std::move(mask)) {
  // Other members use the front channel without testing it, so a scene cannot be built without
  // one. The check comes before the list is moved from.
  if (channels.empty() || !channels.front()) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxCziSceneImage::qvxCziSceneImage");
  }
  sub_images_ = std::move(channels);
  // The first channel stands for all of them in position and size, as it does for pixel format and
  // bits per channel.
  physical_bounds_ = sub_images_.front()->GetPhysicalBounds();
  SetPixelSize(sub_images_.front()->GetPixelSize());
  SetInitialised();
}

qvxCziSceneImage::~qvxCziSceneImage() = default;

int32_t qvxCziSceneImage::GetNoChannels() const {
  // A pyramid always counts three; its levels' stored format tells the channel's samples.
  int32_t samples = 0;
  for (const auto& channel : sub_images_) {
    samples += static_cast<int32_t>(channel->GetPixelFormat().channels);
  }
  return samples;
}

uint64_t qvxCziSceneImage::GetDataSize() const {
  uint64_t size = 0;
  for (const auto& channel : sub_images_) size += channel->GetDataSize();
  return size;
}

qvxPixelFormat qvxCziSceneImage::GetPixelFormat() const {
  return sub_images_.front()->GetPixelFormat();
}

int32_t qvxCziSceneImage::GetBitsPerChannel() const {
  return sub_images_.front()->GetBitsPerChannel();
}

// Finds the mask rows for output row y: the one it falls on and those one step above and below.
// With start 0, step 4 and y 2, the row is 9 and its neighbours are 5 and 13. No value means the
// row lies past the mask's end, and so do all later ones, since the row grows with y. The pointers
// refer into mask_ or to the static empty row.
std::optional<qvxCziSceneImage::MaskRows> qvxCziSceneImage::RowsAround(int64_t y, double step,
                                                                       double start) const {
  static const qvxSpanRow kEmpty;
  const int64_t rows = mask_.GetRowCount();
  const int64_t row = qvxRound(start + 1 + static_cast<double>(y) * step);
  if (row >= rows) return std::nullopt;
  // Above the mask nothing is painted, but later rows may still reach it, so this is an empty
  // result and not the end.
  if (row < 0) return MaskRows{&kEmpty, &kEmpty, &kEmpty};
  // A neighbour missing at the top or bottom counts as empty, which blanks the output rows next to
  // the mask's edge once the three are intersected.
  const bool has_previous = row > qvxRound(step);
  const bool has_next = static_cast<double>(row) < static_cast<double>(rows) - step;
  return MaskRows{
      has_previous ? &mask_.Row(static_cast<int64_t>(static_cast<double>(row) - step)) : &kEmpty,
      &mask_.Row(row),
      has_next ? &mask_.Row(static_cast<int64_t>(static_cast<double>(row) + step)) : &kEmpty};
}

// A column survives only if all three rows cover it. This trims the mask's upper and lower edges
// by about one output row, where scaling would mix in pixels from outside.
std::optional<qvxSpanRow> qvxCziSceneImage::UsableSpans(int64_t y, double step,
                                                        double start) const {
  const std::optional<MaskRows> rows = RowsAround(y, step, start);
  if (!rows) return std::nullopt;
  return qvxSpanMask::IntersectRows(qvxSpanMask::IntersectRows(*rows->previous, *rows->next),
                                    *rows->current);
}

// Converts mask spans to output columns relative to the source's left edge. The outer ends are
// first pulled in by one output column; gaps between spans are not widened. For a source of 0 to
// 1000 drawn 100 wide, the span 200 to 600 becomes 210 to 590 and then columns 21 up to 59. The
// spans are taken by value because they are edited.
qvxSpanRow qvxCziSceneImage::RunsOf(qvxSpanRow spans, const qvxRect& source, qvxSize size) {
  if (spans.empty()) return spans;
  const double across = static_cast<double>(source.Width()) / size.width;
  spans.front().x0 += static_cast<int32_t>(std::floor(across));
  spans.back().x1 -= static_cast<int32_t>(std::ceil(across));
  qvxSpanRow runs;
  for (const qvxSpan& span : spans) {
    const double x0 = std::max<int64_t>(span.x0, source.left) - int64_t{source.left};
    const double x1 = std::min<int64_t>(span.x1, source.right) - int64_t{source.left};
    const Columns columns = OutputColumns(x0, x1, across, size.width);
    // Spans wholly outside the source collapse when clamped and are left out.
    if (columns.first < columns.last) {
      runs.push_back({static_cast<int32_t>(columns.first), static_cast<int32_t>(columns.last)});
    }
  }
  return runs;
}

std::optional<qvxSpanRow> qvxCziSceneImage::OutputRuns(int64_t y, const qvxRect& source,
                                                       qvxSize size) const {
  // Source rows per output row, also used as the distance to the neighbouring mask rows.
  const double step = static_cast<double>(source.Height()) / size.height;
  std::optional<qvxSpanRow> spans = UsableSpans(y, step, source.top);
  if (!spans) return spans;
  return RunsOf(std::move(*spans), source, size);
}

// Tells whether the runs of every output row cover the full width without a gap. The trimming
// applies here too, so a source that touches the mask's outer edge is not whole.
bool qvxCziSceneImage::PaintsWhole(const qvxRect& source, qvxSize size) const {
  if (source.IsEmpty() || size.width < 1 || size.height < 1) return false;
  // A source reaching outside the scene has pixels that no channel covers.
  if (qvxIntersect(source, GetBounds()) != source) return false;
  const double step = static_cast<double>(source.Height()) / size.height;
  // Output rows whose mask rows hold the spans of the rows checked last paint as those did; the
  // rows of a mosaic mostly do.
  std::optional<MaskRows> checked;
  // Compares the spans themselves and not the pointers, as different mask rows often hold equal
  // spans.
  const auto same = [](const MaskRows& a, const MaskRows& b) {
    return *a.previous == *b.previous && *a.current == *b.current && *a.next == *b.next;
  };
  for (int64_t y = 0; y < size.height; ++y) {
    const std::optional<MaskRows> rows = RowsAround(y, step, source.top);
    if (!rows) return false;
    if (checked && same(*rows, *checked)) continue;
    // These must be the runs that OutputRuns would give, or the direct path would paint pixels
    // that the masked path leaves out.
    const qvxSpanRow runs =
        RunsOf(qvxSpanMask::IntersectRows(qvxSpanMask::IntersectRows(*rows->previous, *rows->next),
                                          *rows->current),
               source, size);
    int32_t x = 0;
    for (const qvxSpan& run : runs) {
      // x is the end of the covered part so far. Runs 0 to 40 and 42 to 100 fail here, since 42 >
      // 40; runs that overlap through rounding pass.
      if (run.x0 > x) return false;
      x = std::max(x, run.x1);
    }
    if (x < size.width) return false;
    checked = rows;
  }
  return true;
}

// Empty rectangles draw nothing. Otherwise the target is a raw region of the destination, and both
// paths must end with Finish.
void qvxCziSceneImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                         qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  qvxRawRegion region =
      destination.GetRawRegion(destination.GetCompatiblePixelFormats(), destination.GetBounds(),
                               destination.GetColourManager(), destination.GetPixelSize(), options);
  qvxRawBufferImage& target = region.Buffer();
  const qvxSize size{static_cast<int32_t>(destination_rect.Width()),
                     static_cast<int32_t>(destination_rect.Height())};
  const qvxRect target_bounds = target.GetBounds();
  // Where the mask hides nothing, the channels draw straight into the target.
  if (qvxIntersect(destination_rect, target_bounds) == destination_rect &&
      PaintsWhole(source, size)) {
    qvxMultiSpectralImage::ScaleFromROIToROI(target, source, destination_rect, options);
    region.Finish();
    return;
  }
  // Rendered in the region's own format, so that its rows can be copied byte for byte.
  qvxRawBufferImage render(size, target.GetPixelFormat());
  // The whole request is rendered first, because the channels know nothing of the mask; the loop
  // then copies only the visible runs.
  qvxMultiSpectralImage::ScaleFromROIToROI(render, source, render.GetBounds(), options);
  const int64_t pixel_bytes = render.GetPixelFormat().GetBytesPerPixel();
  for (int64_t y = 0; y < size.height; ++y) {
    const std::optional<qvxSpanRow> runs = OutputRuns(y, source, size);
    // Past the mask's last row no later row can have runs, so the loop ends. A row above the
    // target's bounds is only skipped, as later ones may lie inside.
    if (!runs) break;
    const int64_t target_y = int64_t{destination_rect.top} + y;
    if (target_y < target_bounds.top || target_y >= target_bounds.bottom) continue;
    // Run columns count from the left of destination_rect. With that edge at -10 and the target
    // starting at 0, a run of 0 to 50 is copied from column 10 on, which lands at target column 0.
    for (const qvxSpan& run : *runs) {
      // Nothing is written outside the destination either.
      const int64_t first =
          std::max<int64_t>(run.x0, target_bounds.left - int64_t{destination_rect.left});
      const int64_t last =
          std::min<int64_t>(run.x1, target_bounds.right - int64_t{destination_rect.left});
      if (first >= last) continue;
      const uint8_t* from =
          render.GetPixelAddress({static_cast<int32_t>(first), static_cast<int32_t>(y)});
      uint8_t* to = target.GetPixelAddress(
          {static_cast<int32_t>(destination_rect.left + first), static_cast<int32_t>(target_y)});
      std::memcpy(to, from, static_cast<size_t>((last - first) * pixel_bytes));
    }
  }
  region.Finish();
}

// Counts 8-bit values per channel over a 256 x 256 rendering of the whole scene, so the cost of
// counting does not grow with the scene. Pixels outside the usable spans are not counted,
// otherwise the empty surround could win the peak.
qvxCziSceneImage::Histograms qvxCziSceneImage::ComputeRgbHistograms(const qvxOptions& options) {
  Histograms histograms{};
  qvxRawBufferImage render({kHistogramRender, kHistogramRender},
                           {8, 3, qvxPacking::kWholeBytes, 1, qvxChannelOrder::kRgb});
  qvxMultiSpectralImage::ScaleFromROIToROI(render, GetBounds(), render.GetBounds(), options);
  const double step = static_cast<double>(height_) / kHistogramRender;
  const double across = static_cast<double>(width_) / kHistogramRender;
  for (int64_t y = 0; y < kHistogramRender; ++y) {
    const std::optional<qvxSpanRow> spans = UsableSpans(y, step, 0);
    if (!spans) break;
    for (const qvxSpan& span : *spans) {
      const Columns columns = OutputColumns(span.x0, span.x1, across, kHistogramRender);
      // A span clamped to the right edge has first == 256, one past the row. The address is held
      // at the last column, and the loop below then runs zero times.
      const uint8_t* pixel = render.GetPixelAddress(
          {static_cast<int32_t>(std::min<int64_t>(columns.first, kHistogramRender - 1)),
           static_cast<int32_t>(y)});
      for (int64_t x = columns.first; x < columns.last; ++x, pixel += 3) {
        ++histograms[0][pixel[0]];
        ++histograms[1][pixel[1]];
        ++histograms[2][pixel[2]];
      }
    }
  }
  return histograms;
}

// Takes the most frequent value of each channel as the glass colour. If they disagree, the channel
// with the highest count leads and the others are searched again near it. Peaks of 240, 238 and
// 120 with the first dominant make the others search 215 to 254, so a strong stain in one channel
// does not tint the background.
qvxColor qvxHistogramPeakColour(const qvxCziSceneImage::Histograms& histograms) {
  struct Peak {
    int32_t bin = 0;
    uint32_t count = 0;
  };
  // A later bin of an equal count wins; the last bin (pure white) takes no part.
  const auto find = [&](size_t channel, int32_t first, int32_t last) {
    Peak peak;
    for (int32_t bin = first; bin <= last; ++bin) {
      const uint32_t count = histograms[channel][static_cast<size_t>(bin)];
      // Starting from a count of 0, the >= makes an empty histogram yield the last bin searched,
      // so a scene without counted pixels gives 254 in each channel.
      if (count >= peak.count) peak = {bin, count};
    }
    return peak;
  };
  std::array<Peak, 3> peaks{find(0, 0, 254), find(1, 0, 254), find(2, 0, 254)};
  const auto close = [](const Peak& a, const Peak& b) {
    return std::abs(a.bin - b.bin) <= kPeakAgreement;
  };
  if (!(close(peaks[0], peaks[1]) && close(peaks[1], peaks[2]) && close(peaks[2], peaks[0]))) {
    size_t dominant = 2;
    // Equal counts favour the lower channel index.
    if (peaks[0].count >= peaks[1].count && peaks[0].count >= peaks[2].count) {
      dominant = 0;
    } else if (peaks[1].count >= peaks[2].count && peaks[1].count >= peaks[0].count) {
      dominant = 1;
    }
    const int32_t centre = peaks[dominant].bin;
    const int32_t first = std::max(centre - kPeakAgreement, 0);
    // The range is inclusive and runs from centre - 25 to centre + 24, for example 75 to 124
    // around 100. The limit of 255 before the subtraction keeps pure white out here as well.
    const int32_t last = std::min(centre + kPeakAgreement, 255) - 1;
    for (size_t channel = 0; channel < 3; ++channel) {
      if (channel != dominant) peaks[channel] = find(channel, first, last);
    }
  }
  return qvxColor(static_cast<uint16_t>(peaks[0].bin), static_cast<uint16_t>(peaks[1].bin),
                  static_cast<uint16_t>(peaks[2].bin), 8);
}

qvxColor qvxCziSceneImage::CalculateBackground(const qvxOptions& options) {
  CheckInitialised("CalculateBackground");
  qvxColor colour = qvxHistogramPeakColour(ComputeRgbHistograms(options));
  // A wavelength of 0 means none is set, and the colour stays as measured.
  if (wavelength_ != 0) colour.ApplyWavelength(wavelength_);
  return colour;
}

// Only the background colour is answered here, packed as 8-bit RGB; every other key goes to the
// base class.
qvxVariant qvxCziSceneImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kBackgroundColor) {
    return qvxVariant(CachedBackground(options).GetPackedRGB8());
  }
  return qvxMultiSpectralImage::GetMetadata(key, options);
}
