// Plain 8-bit pictures, independent of the library's image classes: what fixtures are made from and
// what results are compared with.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Grey or RGB rows without padding.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  Bytes samples;

  Picture() = default;
  Picture(int w, int h, int c = 3, uint8_t fill = 0)
      : width(w), height(h), channels(c), samples(static_cast<size_t>(w) * h * c, fill) {}

  size_t Stride() const { return static_cast<size_t>(width) * channels; }
  uint8_t* At(int x, int y) { return &samples[y * Stride() + static_cast<size_t>(x) * channels]; }
  const uint8_t* At(int x, int y) const { return const_cast<Picture*>(this)->At(x, y); }
  bool operator==(const Picture&) const = default;
};

// Stained tissue as a scanner sees it: pink stroma, dark nuclei, bright gaps and sensor noise. The
// same arguments give the same bytes on every platform.
Picture TissuePicture(int width, int height, int channels = 3, uint32_t seed = 1);
Picture NoisePicture(int width, int height, int channels = 3, uint32_t seed = 1);

// Where the window leaves the picture, the result is `fill`.
Picture Crop(const Picture& picture, int left, int top, int width, int height, uint8_t fill = 0);
// Averages squares of `factor` pixels, rounding the size up.
Picture Shrink(const Picture& picture, int factor);
// Grey pictures with each sample in all three channels; RGB ones as they are.
Picture AsRgb(const Picture& picture);

// Both throw when the shapes differ. The ratio is in decibels, and infinite for equal pictures.
int MaxDifference(const Picture& a, const Picture& b);
double Psnr(const Picture& a, const Picture& b);
