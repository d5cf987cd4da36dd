// Statistics of raw buffer images: the variance of the green (or only) channel, and the
// background colour, the colour of empty glass, from the peaks of the channels' histograms.

#include <algorithm>
#include <array>
#include <vector>

#include "image/raw_buffer_image.h"
#include "image/sample_access.h"

namespace {

using Histogram = std::vector<uint32_t>;

// Counters for every value a sample can hold, so that a sample above the declared depth is
// counted without reaching past the table.
std::array<Histogram, 3> CalculateHistograms(qvxRawBufferImage& image, int bytes) {
  std::array<Histogram, 3> histograms;
  for (Histogram& histogram : histograms) histogram.assign(size_t{1} << (8 * bytes), 0);
  const int channels = image.GetNoChannels();
  const int counted = channels == 3 ? 3 : 1;
  const size_t step = size_t(bytes) * channels;
  for (int32_t y = 0; y < image.GetPixelHeight(); ++y) {
    const uint8_t* p = image.GetPixelAddress({0, y});
    for (int32_t x = 0; x < image.GetPixelWidth(); ++x, p += step) {
      for (int c = 0; c < counted; ++c) ++histograms[c][qvxReadSample(p + c * bytes, bytes)];
    }
  }
  if (counted == 1) histograms[2] = histograms[1] = histograms[0];
  return histograms;
}

// The index of the largest count in [begin, end), the last one on ties.
uint32_t Peak(const Histogram& histogram, uint32_t begin, uint32_t end) {
  uint32_t peak = begin;
  uint32_t most = 0;
  for (uint32_t i = begin; i < end; ++i) {
    if (histogram[i] >= most) {
      most = histogram[i];
      peak = i;
    }
  }
  return peak;
}

}  // namespace

double qvxRawBufferImage::Variance(const qvxOptions&) {
  CheckInitialised("Variance");
  const int bytes = qvxSampleBytes(format_, "Variance");
  const int channels = GetNoChannels();
  // The green sample of colour pixels, the first of others.
  const int sampled = channels == 3 ? 1 : 0;
  const size_t step = size_t(bytes) * channels;
  const uint64_t count = uint64_t(width_) * uint64_t(height_);
  uint64_t sum = 0;
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* p = GetPixelAddress({0, y});
    for (int32_t x = 0; x < width_; ++x, p += step)
      sum += qvxReadSample(p + sampled * bytes, bytes);
  }
  const double mean = static_cast<double>(sum) / static_cast<double>(count);
  double squares = 0;
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* p = GetPixelAddress({0, y});
    for (int32_t x = 0; x < width_; ++x, p += step) {
      const double d = qvxReadSample(p + sampled * bytes, bytes) - mean;
      squares += d * d;
    }
  }
  return squares / static_cast<double>(count);
}

qvxColor qvxRawBufferImage::CalculateBackground(const qvxOptions&) {
  CheckInitialised("CalculateBackground");
  const int bytes = qvxSampleBytes(format_, "CalculateBackground");
  const uint32_t n = uint32_t{1} << std::min<uint32_t>(format_.bits_per_channel, 8u * bytes);
  const uint32_t tolerance = n / 10;
  const std::array<Histogram, 3> histograms = CalculateHistograms(*this, bytes);

  std::array<uint32_t, 3> peaks{};
  for (int k = 0; k < 3; ++k) peaks[k] = Peak(histograms[k], 0, n);
  const auto [lo, hi] = std::minmax({peaks[0], peaks[1], peaks[2]});
  if (hi - lo > tolerance) {
    std::array<uint32_t, 3> sorted = peaks;
    std::sort(sorted.begin(), sorted.end());
    const uint32_t median = sorted[1];
    const uint32_t d1 = median - lo;
    const uint32_t d2 = hi - median;
    uint32_t centre = 0;
    if (d1 < tolerance || d2 < tolerance) {
      centre = d1 == d2 ? median : d1 < d2 ? (median + lo) / 2 : (median + hi) / 2;
    } else {
      // Three separate peaks: the tallest wins, the earlier histogram on equal counts.
      int tallest = 0;
      for (int k = 1; k < 3; ++k) {
        if (histograms[k][peaks[k]] > histograms[tallest][peaks[tallest]]) tallest = k;
      }
      centre = peaks[tallest];
    }
    const uint32_t begin = centre > tolerance ? centre - tolerance : 0;
    const uint32_t end = std::min(n, centre + tolerance);
    for (int k = 0; k < 3; ++k) peaks[k] = Peak(histograms[k], begin, end);
  }
  qvxColor colour(static_cast<uint16_t>(peaks[qvxRedIndex(format_)]),
                  static_cast<uint16_t>(peaks[1]),
                  static_cast<uint16_t>(peaks[qvxBlueIndex(format_)]),
                  static_cast<int>(format_.bits_per_channel));
  if (wavelength_ != 0) colour.ApplyWavelength(wavelength_);
  return colour;
}
