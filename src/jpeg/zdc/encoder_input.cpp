/*
 * Converts and down-samples the caller's pixels one MCU row at a time. Prepare has to run first:
 * it settles the row addressing, picks a conversion kind from the colours and component count, and
 * sizes the buffers. FillRow then either hands the row to FillRowFast, which writes the strips
 * straight from the pixels, or lets Gather expand it into full-resolution planes and averages
 * those. The strips are reused, so one row's samples have to be taken before the next FillRow.
 */
#include "jpeg/zdc/encoder_input.h"

#include <algorithm>

#include "kit/jpeg/colour_encode.h"

namespace {

// Samples beyond the blocks at the end of each strip row.
constexpr int kRowPadding = 32;

}  // namespace

// Keeps pointers to the frame and to the caller's pixel buffer rather than copies, so both must
// outlive the FillRow calls.
ZdcStatus ZdcEncoderInput::Prepare(const JPEG_PROPERTIES& properties, const ZdcFrame& frame,
                                   bool conversion) {
  using enum ZdcColor;
  frame_ = &frame;
  width_ = frame.width;
  height_ = frame.height;
  channels_ = properties.image_channels;
  const ZdcColor image = properties.image_color;
  const ZdcColor stream = properties.jpeg_color;
  bgr_ = image == kBgr;
  const bool packed = properties.image_subsampling == 2 && image == kYCbCr;
  // Rows of the caller's buffer, whatever width the frame has.
  int64_t stride = static_cast<int64_t>(properties.image_width) * (packed ? 2 : channels_) +
                   properties.image_pad_bytes;
  image_ = properties.image_buffer;
  line_bytes_ = stride;
  // A negative height means the top row is stored last: image_ moves there and the step turns
  // negative. With 3 rows of 10 bytes, image_ advances by 20 and line_bytes_ is -10, so row 0 lies
  // at offset 20 and row 2 at 0.
  if (properties.image_height < 0) {
    image_ += stride * (std::abs(properties.image_height) - 1);
    line_bytes_ = -stride;
  }
  // The frame may be larger than the buffer; limiting both sizes here makes the edge repetition in
  // Gather and FillRowFast start at the last pixel that exists.
  height_ = std::min(height_, std::abs(properties.image_height));
  width_ = std::min(width_, properties.image_width);
  const size_t count = frame.components.size();
  if (packed) {
    kind_ = Kind::kPacked422;
  } else if (conversion && count == 1) {
    kind_ = Kind::kToGrey;
  } else if (conversion && count == 3 && channels_ == 4) {
    // Four-channel pixels are tested before the plain three-component case, which would also match
    // them and use the 16-bit equations.
    kind_ = Kind::kRgbxToYcc;
  } else if (conversion && count == 3) {
    kind_ = Kind::kRgbToYcc;
  } else if (conversion && count == 4) {
    kind_ = Kind::kCmykToYcck;
  } else {
    kind_ = Kind::kCopy;
    grey_to_ycc_ = image == kGrey && stream == kYCbCr;
    reverse_ = image == kBgr && stream == kRgb;
    truncate_means_ = count == 3 && channels_ == 3 && image != kBgr;
  }
  // With both chroma components at 1x1, the first component is the one left to carry the frame's
  // largest factors, which is the layout FillRowFast writes.
  fast_ = kind_ == Kind::kRgbToYcc && channels_ == 3 && count == 3 && frame.components[1].h == 1 &&
          frame.components[1].v == 1 && frame.components[2].h == 1 && frame.components[2].v == 1;
  mcu_width_ = 8 * frame.max_h;
  mcu_height_ = 8 * frame.max_v;
  padded_width_ = frame.mcus_per_row * mcu_width_;
  // The row kernels write the strips directly; only the general path gathers first.
  full_.clear();
  if (!fast_) {
    full_.assign(count, std::vector<int32_t>(static_cast<size_t>(padded_width_) * mcu_height_));
  }
  strips_.clear();
  strides_.clear();
  for (const ZdcComponent& component : frame.components) {
    // Rows a multiple of 4 KiB apart share their cache sets, and a block's eight rows would
    // evict each other; a cache line's worth of samples more per row spreads them.
    const int stride_c = frame.mcus_per_row * component.h * 8 + kRowPadding;
    strides_.push_back(stride_c);
    strips_.emplace_back(static_cast<size_t>(stride_c) * component.v * 8);
  }
  return ZdcStatus::kSuccess;
}

// Per pixel of the MCU row, what each component is made of, at full resolution: for the 16-bit
// equations the unshifted chroma sums' terms, otherwise the plain values.
void ZdcEncoderInput::Gather(int row) {
  const size_t count = full_.size();
  for (int j = 0; j < mcu_height_; ++j) {
    const int y = std::min(row * mcu_height_ + j, height_ - 1);
    const uint8_t* line = image_ + y * line_bytes_;
    for (int x = 0; x < padded_width_; ++x) {
      const int sx = std::min(x, width_ - 1);
      const size_t at = static_cast<size_t>(j) * padded_width_ + x;
      if (kind_ == Kind::kPacked422) {
        // The row is padded as bytes: its last byte stands for every Y, Cb and Cr past its end.
        const int last = 2 * width_ - 1;
        // Two pixels share four bytes in the order Y, Cb, Y, Cr, and both receive the pair's
        // chroma. Pixel 5 has pair = 8, so its Y is byte 10, Cb byte 9 and Cr byte 11.
        const int pair = (x & ~1) * 2;
        full_[0][at] = line[std::min(pair + (x & 1) * 2, last)];
        full_[1][at] = line[std::min(pair + 1, last)];
        full_[2][at] = line[std::min(pair + 3, last)];
        continue;
      }
      const uint8_t* pixel = line + static_cast<size_t>(sx) * channels_;
      switch (kind_) {
        case Kind::kRgbToYcc:
        case Kind::kCmykToYcck: {
          int32_t r = pixel[bgr_ ? 2 : 0];
          int32_t g = pixel[1];
          int32_t b = pixel[bgr_ ? 0 : 2];
          if (kind_ == Kind::kCmykToYcck) {
            r = 255 - pixel[0];
            g = 255 - pixel[1];
            b = 255 - pixel[2];
            full_[3][at] = pixel[3] - 128;
          }
          // The luma weights add up to 65536, so a grey pixel keeps its value before the 128 is
          // taken off. The chroma weights add up to 0, so grey needs no level shift there; those
          // terms stay unshifted because FillRow rounds once, after summing.
          full_[0][at] =
              ((19595 * r + 38470 * g + 7471 * b + kit::jpeg::kLumaRounding) >> 16) - 128;
          full_[1][at] = -11059 * r - 21709 * g + 32768 * b;
          full_[2][at] = 32768 * r - 27439 * g - 5329 * b;
          break;
        }
        case Kind::kRgbxToYcc:
          full_[0][at] = pixel[0];
          full_[1][at] = pixel[1];
          full_[2][at] = pixel[2];
          break;
        case Kind::kToGrey: {
          const int32_t r = pixel[bgr_ ? 2 : 0];
          const int32_t b = pixel[bgr_ ? 0 : 2];
          // The weights add up to 256, and 32640 is 127.5 * 256: the level shift less half a unit
          // for rounding. White gives (65280 - 32640) >> 8 = 127 and black -32640 >> 8 = -128.
          full_[0][at] = (77 * r + 150 * pixel[1] + 29 * b - 32640) >> 8;
          break;
        }
        default:
          for (size_t c = 0; c < count; ++c) {
            const size_t channel = reverse_ && c <= 2 ? 2 - c : c;
            full_[c][at] = grey_to_ycc_
                               ? (c == 0 ? pixel[0] : 128)
                               : (channel < static_cast<size_t>(channels_) ? pixel[channel] : 128);
          }
          break;
      }
    }
  }
}

// RGB or BGR of three bytes into YCbCr with chroma at 1x1: row kernels over the pixels inside the
// image, the edge repeated beyond them.
void ZdcEncoderInput::FillRowFast(int row) {
  const ZdcFrame& frame = *frame_;
  const int across = frame.max_h;
  const int down = frame.max_v;
  auto line = [&](int y) { return image_ + std::min(y, height_ - 1) * line_bytes_; };
  int16_t* luma = strips_[0].data();
  const int luma_stride = strides_[0];
  const int chroma_stride = strides_[1];
  const int full = width_ / across;
  for (int j = 0; j < 8; ++j) {
    const int y = row * mcu_height_ + j * down;
    const uint8_t* first = line(y);
    // With down = 1 this is the same line as first, and luma1 equals luma0, so the loop below pads
    // that row once.
    const uint8_t* second = line(y + down - 1);
    int16_t* luma0 = luma + static_cast<size_t>(j * down) * luma_stride;
    int16_t* luma1 = luma0 + (down - 1) * luma_stride;
    int16_t* cb = strips_[1].data() + static_cast<size_t>(j) * chroma_stride;
    int16_t* cr = strips_[2].data() + static_cast<size_t>(j) * chroma_stride;
    kit::jpeg::RgbToYccRows(first, second, width_, across, down, bgr_, luma0, luma1, cb, cr);
    for (int16_t* out = luma0; out <= luma1; out += luma_stride) {
      std::fill(out + width_, out + luma_stride - kRowPadding, out[width_ - 1]);
    }
    // Starts at the first group that is not wholly inside the image. With 5 pixels and across = 2,
    // full is 2 and group 2 takes pixel 4 twice, as do the groups after it.
    for (int i = full; i < chroma_stride - kRowPadding; ++i) {
      // Groups at the right edge take the last pixel for those past it.
      uint8_t pixels[2][6];
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int x = std::min(i * across + dx, width_ - 1);
          std::copy_n((dy == 0 ? first : second) + 3 * x, 3, pixels[dy] + 3 * dx);
        }
      }
      kit::jpeg::RgbToChromaRowScalar(pixels[0], pixels[1], 1, across, down, bgr_, cb + i, cr + i);
    }
  }
}

void ZdcEncoderInput::FillRow(int row) {
  if (fast_) {
    FillRowFast(row);
    return;
  }
  Gather(row);
  const ZdcFrame& frame = *frame_;
  for (size_t c = 0; c < frame.components.size(); ++c) {
    const ZdcComponent& component = frame.components[c];
    const int sx = frame.max_h / component.h;
    const int sy = frame.max_v / component.v;
    const int n = sx * sy;
    const int shift = n == 4 ? 2 : n == 2 ? 1 : 0;
    const int width = frame.mcus_per_row * component.h * 8;
    const int rows = component.v * 8;
    int16_t* strip = strips_[c].data();
    const std::vector<int32_t>& full = full_[c];
    const bool rgbx = kind_ == Kind::kRgbxToYcc;
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < width; ++i) {
        int64_t sum = 0;
        int32_t r = 0, g = 0, b = 0;
        for (int dy = 0; dy < sy; ++dy) {
          const size_t base = static_cast<size_t>(j * sy + dy) * padded_width_ + i * sx;
          for (int dx = 0; dx < sx; ++dx) {
            if (rgbx) {
              r += full_[0][base + dx];
              g += full_[1][base + dx];
              b += full_[2][base + dx];
            } else {
              sum += full[base + dx];
            }
          }
        }
        int32_t value;
        if (rgbx) {
          // Rounded means of the pixels the sample covers, then the 8-bit equations.
          r = (r + n / 2) / n;
          g = (g + n / 2) / n;
          b = (b + n / 2) / n;
          value = c == 0   ? (77 * r + 150 * g + 29 * b - 32640) >> 8
                  : c == 1 ? (128 * b + 128 - 85 * g - 43 * r) >> 8
                           : (128 * r + 128 - 107 * g - 21 * b) >> 8;
        } else if ((kind_ == Kind::kRgbToYcc || kind_ == Kind::kCmykToYcck) && (c == 1 || c == 2)) {
          // Shifts away the 16 fraction bits and divides by n in a single step, so it rounds once:
          // four pixels give a shift of 18.
          value =
              static_cast<int32_t>((sum + kit::jpeg::ChromaRounding(16 + shift)) >> (16 + shift));
        } else if (kind_ == Kind::kRgbToYcc || kind_ == Kind::kCmykToYcck ||
                   kind_ == Kind::kToGrey) {
          // These sums are already level-shifted and may be negative, and the division truncates
          // towards zero. Four samples adding up to -7 give -5 / 4 = -1, where a shift would give
          // -2.
          value = n == 1 ? static_cast<int32_t>(sum) : static_cast<int32_t>((sum + n / 2) / n);
        } else {
          // The two kinds of mean can differ by one: 10, 10, 11 and 11 add up to 42, which
          // truncates to 10 and rounds to 11.
          const int32_t mean = n == 1            ? static_cast<int32_t>(sum)
                               : truncate_means_ ? static_cast<int32_t>(sum >> shift)
                                                 : static_cast<int32_t>((sum + n / 2) / n);
          value = mean - 128;
        }
        // The upper limit is 128 rather than 127 because full chroma reaches it: blue 255 in the
        // 8-bit equations gives (32640 + 128) >> 8 = 128.
        strip[static_cast<size_t>(j) * strides_[c] + i] =
            static_cast<int16_t>(std::clamp(value, -128, 128));
      }
    }
  }
}
