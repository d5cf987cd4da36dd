/*
 * Makes synthetic test pictures, cuts and shrinks pictures, and measures how far two differ. The
 * generators take each sample from a hash of its position and the seed, in integer arithmetic and
 * with no generator state, which is what makes a picture repeatable. The other functions leave
 * their arguments alone and return a new picture or a number, and the two comparisons first pass
 * through one shape check, so that a single index can walk both sample arrays.
 */
#include "support/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace {

// Unsigned products wrap by definition, so the result does not depend on the platform. Shifts bind
// tighter than ^, so h ^ h >> 15 means h ^ (h >> 15).
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h = (h ^ h >> 15) * 0x2C1B3C6Du;
  h = (h ^ h >> 12) * 0x297A2D39u;
  return h ^ h >> 15;
}

// Random values in 0..255 on a lattice of the given pitch, interpolated in between.
int Clouds(int x, int y, int pitch, uint32_t seed) {
  const auto at = [&](int dx, int dy) {
    return static_cast<int>(Hash(x / pitch + dx, y / pitch + dy, seed) & 255);
  };
  // The four corner weights add up to pitch * pitch, so the quotient stays in 0..255. With pitch
  // 61, x = 70 lies in cell 1 with fx = 9, and the left and right corners weigh 52 and 9.
  // Coordinates must not be negative, since / and % round towards zero.
  const int fx = x % pitch;
  const int fy = y % pitch;
  const int upper = at(0, 0) * (pitch - fx) + at(1, 0) * fx;
  const int lower = at(0, 1) * (pitch - fx) + at(1, 1) * fx;
  return (upper * (pitch - fy) + lower * fy) / (pitch * pitch);
}

// The weight counts in 256ths and is clamped, so callers may pass steep ramps: Mix(243, 222, 128)
// is 233, and any weight from 256 up gives `to`.
int Mix(int from, int to, int weight) {
  return from + (to - from) * std::clamp(weight, 0, 256) / 256;
}

void CheckSameShape(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
    throw std::invalid_argument("the pictures differ in shape");
  }
}

}  // namespace

Picture TissuePicture(int width, int height, int channels, uint32_t seed) {
  constexpr std::array kGlass = {243, 241, 245};
  constexpr std::array kStroma = {222, 140, 185};
  constexpr std::array kNucleus = {92, 56, 140};
  Picture picture(width, height, channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The offset and the slope turn smooth clouds into areas with narrow borders: a cloud value
      // up to 55 is bare glass, and one from 87 up is full tissue, as (87 - 55) * 8 = 256.
      const int tissue = (Clouds(x, y, 61, seed) - 55) * 8;
      const int nucleus = (Clouds(x, y, 11, seed + 100) - 160) * 7;
      const int fibre = (Clouds(x, y, 3, seed + 200) - 128) / 5;
      const int noise = static_cast<int>(Hash(x, y, seed + 300) % 5) - 2;
      for (int c = 0; c < channels; ++c) {
        // A grey picture uses the middle entry of each colour.
        const int hue = channels == 1 ? 1 : c % 3;
        const int stain = Mix(kStroma[hue], kNucleus[hue], nucleus) + fibre;
        picture.At(x, y)[c] = std::clamp(Mix(kGlass[hue], stain, tissue) + noise, 0, 255);
      }
    }
  }
  return picture;
}

Picture NoisePicture(int width, int height, int channels, uint32_t seed) {
  Picture picture(width, height, channels);
  uint32_t index = 0;
  for (uint8_t& sample : picture.samples) sample = Hash(index++, 0, seed) >> 24;
  return picture;
}

Picture Crop(const Picture& picture, int left, int top, int width, int height, uint8_t fill) {
  Picture result(width, height, picture.channels, fill);
  // The bounds keep to the overlap of window and picture: with left = -3, a window 8 wide and a
  // picture 10 wide, x runs from 3 to 7 and reads columns 0 to 4. Without an overlap the loops do
  // not run and only the fill is left.
  for (int y = std::max(0, -top); y < std::min(height, picture.height - top); ++y) {
    for (int x = std::max(0, -left); x < std::min(width, picture.width - left); ++x) {
      std::copy_n(picture.At(left + x, top + y), picture.channels, result.At(x, y));
    }
  }
  return result;
}

Picture Shrink(const Picture& picture, int factor) {
  Picture result((picture.width + factor - 1) / factor, (picture.height + factor - 1) / factor,
                 picture.channels);
  for (int y = 0; y < result.height; ++y) {
    for (int x = 0; x < result.width; ++x) {
      // Squares at the right and bottom edges are cut short and averaged over the pixels they
      // have: 10 pixels by a factor of 4 give squares 4, 4 and 2 wide.
      const int width = std::min(factor, picture.width - x * factor);
      const int count = width * std::min(factor, picture.height - y * factor);
      for (int c = 0; c < picture.channels; ++c) {
        // Starting at half the count makes the division round to nearest.
        int sum = count / 2;
        for (int i = 0; i < count; ++i) {
          sum += picture.At(x * factor + i % width, y * factor + i / width)[c];
        }
        result.At(x, y)[c] = sum / count;
      }
    }
  }
  return result;
}

Picture AsRgb(const Picture& picture) {
  if (picture.channels == 3) return picture;
  Picture rgb(picture.width, picture.height, 3);
  for (size_t i = 0; i < picture.samples.size(); ++i) {
    std::fill_n(&rgb.samples[3 * i], 3, picture.samples[i]);
  }
  return rgb;
}

int MaxDifference(const Picture& a, const Picture& b) {
  CheckSameShape(a, b);
  int most = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    most = std::max(most, std::abs(a.samples[i] - b.samples[i]));
  }
  return most;
}

double Psnr(const Picture& a, const Picture& b) {
  CheckSameShape(a, b);
  double sum = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    const int difference = a.samples[i] - b.samples[i];
    sum += difference * difference;
  }
  // Equal pictures would divide by zero. When every sample is off by 1 the sum equals the sample
  // count, which gives about 48.1 dB.
  return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * a.samples.size() / sum);
}
