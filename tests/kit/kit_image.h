// Pixels of any kit type in memory of their own, with padding after every row so that a kernel
// that writes past a row is seen.

#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/pixels.h"

// Rows lie stride bytes apart, kPadding more than their samples fill: ten kColor8 pixels take 30
// bytes in a stride of 37. The whole buffer starts as kPaddingByte, so samples that nobody sets
// hold it too. View() and Const() point into bytes, so a view must not outlive the image or a
// reassignment of it.
struct KitImage {
  static constexpr int kPadding = 7;
  static constexpr uint8_t kPaddingByte = 0xA5;

  kit::PixelType type = kit::PixelType::kColor8;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;
  std::vector<uint8_t> bytes;

  // An empty 0 x 0 picture, for a variable that gets its value by assignment later.
  KitImage() = default;
  KitImage(kit::PixelType t, int w, int h)
      : type(t),
        width(w),
        height(h),
        stride(static_cast<ptrdiff_t>(w) * kit::BytesPerPixel(t) + kPadding),
        bytes(static_cast<size_t>(stride) * h, kPaddingByte) {}

  int Channels() const { return kit::Channels(type); }
  int Max() const { return kit::BytesPerSample(type) == 1 ? 255 : 65535; }

  int At(int x, int y, int c) const {
    const uint8_t* p =
        &bytes[y * stride + (static_cast<size_t>(x) * Channels() + c) * kit::BytesPerSample(type)];
    if (kit::BytesPerSample(type) == 1) return *p;
    uint16_t v;
    // With 7 bytes of padding every other row of 16-bit samples starts at an odd offset, so the
    // value is copied out and not read through a uint16_t pointer.
    std::memcpy(&v, p, 2);
    return v;
  }
  void Set(int x, int y, int c, int value) {
    uint8_t* p =
        &bytes[y * stride + (static_cast<size_t>(x) * Channels() + c) * kit::BytesPerSample(type)];
    if (kit::BytesPerSample(type) == 1) {
      *p = static_cast<uint8_t>(value);
    } else {
      const auto v = static_cast<uint16_t>(value);
      std::memcpy(p, &v, 2);
    }
  }

  kit::View View() { return {bytes.data(), stride, width, height}; }
  kit::ConstView Const() const { return {bytes.data(), stride, width, height}; }

  // Samples spread over the whole range, smooth or not.
  static KitImage Noise(kit::PixelType t, int w, int h, uint32_t seed = 1) {
    KitImage image(t, w, h);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < image.Channels(); ++c) {
          // Unsigned arithmetic wraps, so a seed gives the same picture on each run. The low bits
          // of such a generator repeat soonest, hence the upper half: 0 to 65535, which the modulo
          // brings to 0 to 255 for 8-bit samples and leaves alone for 16-bit ones.
          state = state * 1664525u + 1013904223u;
          image.Set(x, y, c, static_cast<int>(state >> 16) % (image.Max() + 1));
        }
    return image;
  }
  static KitImage Flat(kit::PixelType t, int w, int h, int value) {
    KitImage image(t, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < image.Channels(); ++c) image.Set(x, y, c, value);
    return image;
  }

  // The largest difference of a sample, or -1 for another shape.
  int MaxDifference(const KitImage& other) const {
    // Equal shapes keep other.At() within its buffer. Padding is not compared; PaddingIntact()
    // looks at that.
    if (other.type != type || other.width != width || other.height != height) return -1;
    int worst = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < Channels(); ++c)
          worst = std::max(worst, std::abs(At(x, y, c) - other.At(x, y, c)));
    return worst;
  }
  bool PaddingIntact() const {
    const size_t row = static_cast<size_t>(width) * kit::BytesPerPixel(type);
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < kPadding; ++i)
        if (bytes[y * stride + row + i] != kPaddingByte) return false;
    return true;
  }
};

inline constexpr kit::PixelType kAllTypes[] = {kit::PixelType::kMono8, kit::PixelType::kColor8,
                                               kit::PixelType::kMono16, kit::PixelType::kColor16};
