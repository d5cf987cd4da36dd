// The raw buffer image's pixel operations: fills, mirror, sharpen, invert, colour replacement,
// shading correction, look-up tables and the colour adjustment built on them, maximum and
// overlay. Each works row by row on the image's own buffer and leaves the row padding alone.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/image_exception.h"
#include "image/kit_adapter.h"
#include "image/raw_buffer_image.h"
#include "image/sample_access.h"

namespace {

uint32_t MaxSample(const qvxPixelFormat& format) {
  return format.bits_per_channel >= 32 ? 0xFFFFFFFFu : (1u << format.bits_per_channel) - 1;
}

// Calls fn(pointer to the first sample of a row) for each row of a rectangle.
template <typename Fn>
void ForEachRow(qvxRawBufferImage& image, const qvxRect& rect, Fn fn) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) fn(image.GetPixelAddress({rect.left, y}), y);
}

kit::View WholeView(qvxRawBufferImage& image, uint8_t* data) {
  return {data, static_cast<ptrdiff_t>(image.GetBytesPerLine()), image.GetPixelWidth(),
          image.GetPixelHeight()};
}

uint32_t Lookup(const qvxLookupTable& table, int bytes, uint32_t sample) {
  if (bytes == 1) return table.bytes[std::min<size_t>(sample, table.bytes.size() - 1)];
  return table.words[std::min<size_t>(sample, table.words.size() - 1)];
}

bool HasWidth(const qvxLookupTable& table, int bytes) {
  return bytes == 1 ? !table.bytes.empty() : !table.words.empty();
}

}  // namespace

void qvxRawBufferImage::Cls(const qvxColor& colour, qvxRect rect) {
  CheckInitialised("Cls");
  const qvxRect bounds = GetBounds();
  rect = qvxIntersect(rect, bounds);
  if (rect.IsEmpty()) return;
  const int bytes = qvxSampleBytes(format_, "Cls");
  const int channels = GetNoChannels();
  const int bits = static_cast<int>(format_.bits_per_channel);
  const bool grey = colour.IsGrey() || channels == 1;
  uint32_t values[3] = {};
  uint32_t grey_value = 0;
  if (bytes == 1) {
    uint8_t r = 0, g = 0, b = 0;
    colour.GetRGB8(r, g, b, bits);
    values[qvxRedIndex(format_)] = r;
    values[1] = g;
    values[qvxBlueIndex(format_)] = b;
    grey_value = colour.GetGrey8();
    // The whole image at once, padding included, takes the colour's grey value.
    if (grey && rect == bounds) return FillBuffer(static_cast<uint8_t>(grey_value));
  } else {
    uint16_t r = 0, g = 0, b = 0;
    colour.GetRGB16(r, g, b, bits);
    values[qvxRedIndex(format_)] = r;
    values[1] = g;
    values[qvxBlueIndex(format_)] = b;
    grey_value = colour.GetGrey16(bits);
    if (grey && (grey_value & 0xFF) == (grey_value >> 8) && rect == bounds) {
      return FillBuffer(static_cast<uint8_t>(grey_value));
    }
  }
  const size_t step = size_t(bytes) * channels;
  ForEachRow(*this, rect, [&](uint8_t* p, int32_t) {
    for (int32_t x = rect.left; x < rect.right; ++x, p += step) {
      for (int c = 0; c < channels; ++c) {
        qvxWriteSample(p + c * bytes, bytes, channels == 3 ? values[c] : grey_value);
      }
    }
  });
}

void qvxRawBufferImage::Cls(const qvxColor& colour) {
  CheckInitialised("Cls");
  Cls(colour, GetBounds());
}

void qvxRawBufferImage::Flip() {
  CheckInitialised("Flip");
  GetIppInterface().Flip(WholeView(*this, buffer_.GetPointer().Get()));
}

void qvxRawBufferImage::Sharpen() {
  CheckInitialised("Sharpen");
  const qvxIppInterface& adapter = GetIppInterface();
  // The filter starts at the first interior pixel: an image of one row or one column has none.
  GetPixelAddress({1, 1});
  // The kit writes the interior only; the copy already holds the frame and the padding.
  qvxBuffer sharpened;
  sharpened.Copy(buffer_, "Temporary buffer for sharpen operation");
  const kit::View source = WholeView(*this, buffer_.GetPointer().Get());
  adapter.IppSharpen({source.data, source.stride, source.width, source.height},
                     WholeView(*this, sharpened.GetPointer().Get()));
  std::memcpy(buffer_.GetPointer().Get(), sharpened.GetPointer().Get(), buffer_.GetSize());
}

void qvxRawBufferImage::Invert() {
  CheckInitialised("Invert");
  const int bytes = qvxSampleBytes(format_, "Invert");
  // Complemented within the declared depth, so that the result is again a sample of it.
  const uint32_t top = MaxSample(format_);
  const size_t samples = size_t(width_) * GetNoChannels();
  ForEachRow(*this, GetBounds(), [&](uint8_t* p, int32_t) {
    for (size_t i = 0; i < samples; ++i, p += bytes) {
      qvxWriteSample(p, bytes, top - std::min(top, qvxReadSample(p, bytes)));
    }
  });
}

void qvxRawBufferImage::ReplaceColor(const qvxColor& colour, const qvxColor& new_colour) {
  CheckInitialised("ReplaceColor", GetNoChannels() == 3);
  const int bytes = qvxSampleBytes(format_, "ReplaceColor");
  const int bits = static_cast<int>(format_.bits_per_channel);
  auto memory_order = [&](const qvxColor& c, uint32_t out[3]) {
    uint16_t r = 0, g = 0, b = 0;
    if (bytes == 1) {
      uint8_t r8 = 0, g8 = 0, b8 = 0;
      c.GetRGB8(r8, g8, b8, bits);
      r = r8, g = g8, b = b8;
    } else {
      c.GetRGB16(r, g, b, bits);
    }
    out[qvxRedIndex(format_)] = r;
    out[1] = g;
    out[qvxBlueIndex(format_)] = b;
  };
  uint32_t from[3], to[3];
  memory_order(colour, from);
  memory_order(new_colour, to);
  ForEachRow(*this, GetBounds(), [&](uint8_t* p, int32_t) {
    for (int32_t x = 0; x < width_; ++x, p += 3 * bytes) {
      if (qvxReadSample(p, bytes) != from[0] || qvxReadSample(p + bytes, bytes) != from[1] ||
          qvxReadSample(p + 2 * bytes, bytes) != from[2]) {
        continue;
      }
      for (int c = 0; c < 3; ++c) qvxWriteSample(p + c * bytes, bytes, to[c]);
    }
  });
}

void qvxRawBufferImage::ShadeCorrect(qvxImage& reference) {
  CheckInitialised("ShadeCorrect", reference.GetPixelSize() == GetPixelSize());
  const int bytes = qvxSampleBytes(format_, "ShadeCorrect");
  const qvxRawBufferView view = reference.GetCompatibleRawBuffer(qvxExactFormat(format_), {});
  const qvxRawBufferImage& flat = view.Get();
  // The 8-bit constants (no light below 51, white at 240) scaled to the image's depth.
  const double top = MaxSample(format_);
  const double dark = 51.0 * top / 255.0;
  const double white = 240.0 * top / 255.0;
  const size_t samples = size_t(width_) * GetNoChannels();
  ForEachRow(*this, GetBounds(), [&](uint8_t* p, int32_t y) {
    const uint8_t* f = flat.GetPixelAddress({0, y});
    for (size_t i = 0; i < samples; ++i, p += bytes, f += bytes) {
      const double s = qvxReadSample(p, bytes);
      const double r = qvxReadSample(f, bytes);
      const double corrected = r < dark ? top : std::min(top, s * white / r);
      qvxWriteSample(p, bytes, static_cast<uint32_t>(corrected));
    }
  });
}

void qvxRawBufferImage::ApplyLUTs(const qvxLookupTable& red, const qvxLookupTable& green,
                                  const qvxLookupTable& blue) {
  const int bytes = IsInitialised() ? qvxSampleBytes(format_, "ApplyLUTs") : 1;
  CheckInitialised("ApplyLUTs",
                   HasWidth(red, bytes) && HasWidth(green, bytes) && HasWidth(blue, bytes));
  const int channels = GetNoChannels();
  const qvxLookupTable* tables[3] = {&green, &green, &green};
  if (channels == 3) {
    tables[qvxRedIndex(format_)] = &red;
    tables[qvxBlueIndex(format_)] = &blue;
  }
  ForEachRow(*this, GetBounds(), [&](uint8_t* p, int32_t) {
    for (int32_t x = 0; x < width_; ++x) {
      for (int c = 0; c < channels; ++c, p += bytes) {
        qvxWriteSample(p, bytes,
                       Lookup(*tables[channels == 3 ? c : 0], bytes, qvxReadSample(p, bytes)));
      }
    }
  });
}

void qvxRawBufferImage::ApplyColourCorrection(const qvxColourAdjustment& adjustment) {
  CheckInitialised("ApplyColourCorrection");
  const int bytes = qvxSampleBytes(format_, "ApplyColourCorrection");
  const uint32_t n = MaxSample(format_) + 1;
  const float top = static_cast<float>(n - 1);
  const float factors[3] = {adjustment.red, adjustment.green, adjustment.blue};
  std::vector<uint8_t> byte_tables[3];
  std::vector<uint16_t> word_tables[3];
  for (int c = 0; c < 3; ++c) (bytes == 1 ? byte_tables[c].resize(n) : word_tables[c].resize(n));
  for (uint32_t i = 0; i < n; ++i) {
    const float x =
        std::clamp(static_cast<float>(i) / static_cast<float>(n) * top, 0.0f, top) / top;
    const float g = std::pow(x, 1.0f / adjustment.gamma);
    for (int c = 0; c < 3; ++c) {
      const float v =
          ((g - 0.5f) * adjustment.contrast + 0.5f + adjustment.brightness) * top * factors[c];
      // Half up, in single precision. An adjustment that is not a number, or one that makes
      // an infinity meet a zero, gives NaN here, which takes 0 rather than an undefined
      // conversion.
      const uint32_t entry = v > 0 ? static_cast<uint32_t>(std::floor(std::min(v, top) + 0.5f)) : 0;
      if (bytes == 1) {
        byte_tables[c][i] = static_cast<uint8_t>(entry);
      } else {
        word_tables[c][i] = static_cast<uint16_t>(entry);
      }
    }
  }
  qvxLookupTable tables[3];
  for (int c = 0; c < 3; ++c) tables[c] = {byte_tables[c], word_tables[c]};
  ApplyLUTs(tables[0], tables[1], tables[2]);
}

namespace {

// Walks the overlap of two images of one format from their top-left corners, sample by sample.
template <typename Fn>
void ForEachSharedSample(qvxRawBufferImage& image, const qvxRawBufferImage& other, int bytes,
                         Fn fn) {
  const int32_t width = std::min(image.GetPixelWidth(), other.GetPixelWidth());
  const int32_t height = std::min(image.GetPixelHeight(), other.GetPixelHeight());
  const size_t samples = size_t(width) * image.GetNoChannels();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* a = image.GetPixelAddress({0, y});
    const uint8_t* b = other.GetPixelAddress({0, y});
    for (size_t i = 0; i < samples; ++i, a += bytes, b += bytes) {
      qvxWriteSample(a, bytes, fn(qvxReadSample(a, bytes), qvxReadSample(b, bytes)));
    }
  }
}

}  // namespace

void qvxRawBufferImage::Max(qvxImage& image, const qvxOptions& options) {
  CheckInitialised("Max");
  const int bytes = qvxSampleBytes(format_, "Max");
  const qvxRawBufferView view = image.GetCompatibleRawBuffer(qvxExactFormat(format_), options);
  ForEachSharedSample(*this, view.Get(), bytes,
                      [](uint32_t a, uint32_t b) { return std::max(a, b); });
}

void qvxRawBufferImage::Overlay(qvxImage& image, const qvxOptions& options) {
  CheckInitialised("Overlay");
  const int bytes = qvxSampleBytes(format_, "Overlay");
  const qvxRawBufferView view = image.GetCompatibleRawBuffer(qvxExactFormat(format_), options);
  // A dark sample of the other image darkens, a bright one brightens; for 8 bits the scale is
  // 255 and the middle 128.
  const int64_t top = MaxSample(format_);
  const int64_t middle = (top + 1) / 2;
  ForEachSharedSample(*this, view.Get(), bytes, [&](uint32_t a32, uint32_t b32) {
    const int64_t a = a32, b = b32;
    const int64_t blended = b < middle ? 2 * (a + b - a * b / top) - top : 2 * a * b / top;
    return static_cast<uint32_t>(std::clamp<int64_t>(blended, 0, top));
  });
}
