/*
 * Turns the coefficients of decoded blocks into samples and those samples into finished pixels in
 * the caller's buffer, or puts blocks straight into coefficient planes. Prepare comes first: it
 * settles sizes, replication factors, the clipped region and the range of MCUs to decode. For an
 * MCU row, BeginRow names the row, PutBlock fills the strips, and EndRow or WriteMcu goes through
 * Convert to the row writers, which read the strips back through SampleRow. Without vertical
 * smoothing there is a single strip per component, so a row must be converted before the blocks of
 * the next one arrive. With it, conversion runs one row late and Finish writes the row still held.
 */
#include "jpeg/zdc/pixel_writer.h"

#include <algorithm>
#include <cstring>

#include "kit/jpeg/colour_decode.h"
#include "kit/jpeg/idct.h"
#include "kit/jpeg/tables.h"

namespace {

constexpr int kMargin = 64;  // Values that the row kernels may read past a row.

uint8_t Clamp(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The byte formula of the in-place conversion, on samples that are already bytes.
struct ByteRgb {
  uint8_t r, g, b;
};
// Takes bytes, so the 128 centring of cb and cr sits in the offsets. These are near, not equal to,
// 128 times the factors: (100, 128, 128) gives (99, 99, 100), while ConvertSamples gives (100,
// 100, 100) for the same colour. The two formulas are therefore not interchangeable where output
// must match bit for bit.
ByteRgb ConvertBytes(int32_t y, int32_t cb, int32_t cr) {
  return {Clamp(y + ((91881 * cr - 11760828) >> 16)),
          Clamp(y + ((-46802 * cr - 22554 * cb + 8877496) >> 16)),
          Clamp(y + ((116130 * cb - 14864613) >> 16))};
}

// The 16-bit formula of the MCU conversions, on centred samples.
ByteRgb ConvertSamples(int32_t y, int32_t cb, int32_t cr) {
  // Luma is limited to the byte range before chroma is added, since an inverse DCT can overshoot.
  // With y = 140 and cr = -100, red is 255 - 141 = 114; without this step it would be 127.
  y = std::clamp(y, -128, 127) + 128;
  cb = std::clamp(cb, -128, 127);
  cr = std::clamp(cr, -128, 127);
  return {Clamp(y + ((91881 * cr) >> 16)), Clamp(y + ((-22554 * cb - 46802 * cr) >> 16)),
          Clamp(y + ((116130 * cb) >> 16))};
}

// The light that a sample's ink lets through, as a byte: 255 for no ink.
uint8_t Light(uint8_t ink, bool inverted) {
  return inverted ? ink : static_cast<uint8_t>(255 - ink);
}

// Light through a colour's ink and the black ink, (255 - C) x (255 - K) / 255 rounded.
uint8_t ThroughBlack(uint8_t light, uint8_t black_light) {
  // Adding 127 before the division rounds to nearest. Full black light leaves the colour as it is:
  // (200 * 255 + 127) / 255 = 200.
  return static_cast<uint8_t>((light * black_light + 127) / 255);
}

}  // namespace

// Can be called again for another frame, since sizes, strips, caches and the pending row are all
// set anew. When it returns kInvalidProperties, the buffer, region and MCU range have not been set
// for this frame, so no block may be put after that.
ZdcStatus ZdcPixelWriter::Prepare(const JPEG_PROPERTIES& properties, const ZdcFrame& frame,
                                  const ZdcOutputPlan& plan, int scale, ZdcRect region) {
  plan_ = plan;
  scale_ = scale;
  coefficient_planes_ = properties.coefficient_planes;
  frame_height_ = frame.height;
  const int block = 8 / scale;
  bool all_one = true;
  bool square = true;
  for (const ZdcComponent& component : frame.components) {
    all_one = all_one && component.h == 1 && component.v == 1;
    square = square && component.h == component.v && component.h <= 2;
  }
  // With equal factors in both directions, a component of factor 1 can be reduced less instead of
  // being reduced fully and then replicated. For 2x2 luma with 1x1 chroma at scale 2, luma blocks
  // become 4 samples wide and chroma blocks stay at 8, so up_x and up_y come out as 1.
  reduce_per_component_ = scale > 1 && !all_one && square;
  mcu_width_ = frame.max_h * block;
  mcu_height_ = frame.max_v * block;
  // Sizes round up, so a partly covered last pixel is kept: 17 pixels at scale 2 give 9.
  out_width_ = (frame.width + scale - 1) / scale;
  out_height_ = (frame.height + scale - 1) / scale;
  smooth_ = properties.smooth_upsampling != 0 && coefficient_planes_ == nullptr &&
            frame.max_h == 2 && block > 1;
  // Below full scale, smoothing is horizontal at most, and a single strip is enough.
  smooth_vertical_ = smooth_ && frame.max_v == 2 && scale == 1;
  // Smoothing a row vertically can read the last chroma row of the MCU row above and the first of
  // the one below, so three neighbouring MCU rows must be held together.
  const int strip_count = smooth_vertical_ ? 3 : 1;
  full_heights_.clear();
  components_.assign(frame.components.size(), Plane{});
  for (size_t c = 0; c < frame.components.size(); ++c) {
    const ZdcComponent& component = frame.components[c];
    Plane& plane = components_[c];
    plane.h = component.h;
    plane.v = component.v;
    plane.block = block;
    if (reduce_per_component_ && component.h == 1 && frame.max_h == 2) plane.block = block * 2;
    const int across = frame.max_h * block;
    const int down = frame.max_v * block;
    // Replication needs whole factors. A component with h = 2 beside a max_h of 3 has 24 output
    // pixels for 16 samples at full scale, and is refused here.
    if (across % (component.h * plane.block) != 0 || down % (component.v * plane.block) != 0) {
      return ZdcStatus::kInvalidProperties;
    }
    plane.up_x = across / (component.h * plane.block);
    plane.up_y = down / (component.v * plane.block);
    plane.width = (component.width * plane.block + 7) / 8;
    plane.height = (component.height * plane.block + 7) / 8;
    // Covers whole MCUs, not just the valid width, because blocks are written complete. PutBlock
    // and PutQuantised subtract the margin again to find the number of blocks per row, so the
    // three places must agree.
    plane.stride = frame.mcus_per_row * component.h * plane.block + kMargin;
    plane.rows = component.v * plane.block;
    for (int i = 0; i < strip_count; ++i) {
      plane.strips[i].assign(static_cast<size_t>(plane.stride) * plane.rows, 0);
    }
    // Kept in the order of components_, because Transform looks a height up by the plane's
    // position there.
    full_heights_.push_back(component.height);
  }
  // The margin also takes the one extra value that UpsampleRow writes when a span starts at an odd
  // column.
  for (auto& row : rows_) row.assign(static_cast<size_t>(out_width_) + kMargin, 0);
  cached_row_.fill(-1);
  // The paired-row kernel fits just this layout: luma at full resolution and both chroma
  // components at half width with the same vertical factor. Everything else goes through WriteRow.
  half_chroma_ = plan.kind == ZdcOutputKind::kYccToRgb && !smooth_ &&
                 coefficient_planes_ == nullptr && components_.size() == 3 &&
                 components_[0].up_x == 1 && components_[0].up_y == 1 && components_[1].up_x == 2 &&
                 components_[2].up_x == 2 && components_[1].up_y == components_[2].up_y;

  // The buffer: rows top-down, or bottom-up for a negative height.
  image_width_ = properties.image_width;
  image_rows_ = std::abs(properties.image_height);
  const int64_t stride = static_cast<int64_t>(properties.image_width) * properties.image_channels +
                         properties.image_pad_bytes;
  image_ = properties.image_buffer;
  line_bytes_ = stride;
  // For a bottom-up buffer, image_ points at the last line in memory and steps backwards. With 3
  // rows of 100 bytes, output rows 0, 1 and 2 start at bytes 200, 100 and 0.
  if (properties.image_height < 0) {
    image_ += stride * (image_rows_ - 1);
    line_bytes_ = -stride;
  }

  region_ = region.Empty() ? ZdcRect{0, 0, out_width_, out_height_} : region;
  // The region's top left corner lands on the buffer's first pixel, so the buffer size limits the
  // region's extent from there, not its position in the image.
  region_.right = std::min({region_.right, out_width_, region_.left + image_width_});
  region_.bottom = std::min({region_.bottom, out_height_, region_.top + image_rows_});
  // Coefficient planes take the whole image, whatever region or pixel buffer size was given.
  if (coefficient_planes_ != nullptr) region_ = {0, 0, out_width_, out_height_};
  first_column = region_.left / mcu_width_;
  // The end is exclusive and rounds up: a right edge of 17 with MCUs of 16 pixels needs columns 0
  // and 1.
  end_column = (region_.right + mcu_width_ - 1) / mcu_width_;
  first_row = region_.top / mcu_height_;
  end_row = (region_.bottom + mcu_height_ - 1) / mcu_height_;
  if (region_.right <= region_.left || region_.bottom <= region_.top) {
    end_column = first_column;
    end_row = first_row;
  }
  if (smooth_) {
    // Smoothing at the region's edge blends in chroma from the MCU next door, so that one has to
    // be decoded although none of its pixels is written.
    first_column = std::max(0, first_column - 1);
    end_column = std::min(frame.mcus_per_row, end_column + 1);
  }
  if (smooth_vertical_) {
    first_row = std::max(0, first_row - 1);
    end_row = std::min(frame.mcu_rows, end_row + 1);
  }
  pending_row_ = -1;
  current_row_ = 0;
  return ZdcStatus::kSuccess;
}

void ZdcPixelWriter::BeginRow(int row) {
  current_row_ = row;
  // A row number that is decoded again must not be served from up-sampled rows made of the earlier
  // samples.
  cached_row_.fill(-1);
}

// BeginRow must have set the current row, as the block's vertical place is worked out from it.
void ZdcPixelWriter::PutBlock(int c, int column, int h, int v, const int16_t* coefficients,
                              int last) {
  Plane& plane = components_[c];
  const int block_row = current_row_ * plane.v + v;
  if (coefficient_planes_ != nullptr) {
    int16_t* base = coefficient_planes_->planes[c];
    if (base == nullptr) return;
    // Recovers the samples per plane row, at 8 per block whatever the scale: with 20 blocks of 8
    // the strip stride is 224, and (224 - 64) / 8 * 8 = 160.
    const ptrdiff_t stride = static_cast<ptrdiff_t>(plane.stride - kMargin) / plane.block * 8;
    int16_t* cell = base + static_cast<ptrdiff_t>(block_row) * 8 * stride +
                    (static_cast<ptrdiff_t>(column) * plane.h + h) * 8;
    Transform(plane, block_row, coefficients, last, cell, stride);
    return;
  }
  const int strip = smooth_vertical_ ? current_row_ % 3 : 0;
  // Blocks of a component lie side by side across MCUs: with h factor 2 and blocks of 8, block h =
  // 1 of column 3 starts at sample (3 * 2 + 1) * 8 = 56.
  int16_t* target = plane.strips[strip].data() +
                    static_cast<ptrdiff_t>(v) * plane.block * plane.stride +
                    (static_cast<ptrdiff_t>(column) * plane.h + h) * plane.block;
  // Whole blocks, the common case, without the call.
  if (plane.block == 8) {
    kit::jpeg::InverseDctUpTo(coefficients, last, target, plane.stride);
    return;
  }
  Transform(plane, block_row, coefficients, last, target, plane.stride);
}

void ZdcPixelWriter::Transform(const Plane& plane, int block_row, const int16_t* coefficients,
                               int last, int16_t* target, ptrdiff_t stride) {
  if (plane.block == 8) {
    kit::jpeg::InverseDctUpTo(coefficients, last, target, stride);
    return;
  }
  // Rows of the block below the component's last row are not averaged in.
  const int full_height = full_heights_[&plane - components_.data()];
  // Counted in full-scale rows. For a component 20 rows high, block row 2 has 20 - 16 = 4 valid
  // rows; a block wholly below the image still counts 1, so there is something to average.
  const int valid = std::clamp(full_height - block_row * 8, 1, 8);
  kit::jpeg::ReduceBlock(coefficients, 8 / plane.block, valid, target, stride);
}

// Reads coefficient_planes_ without a check, so call it just when WantsQuantised is true.
void ZdcPixelWriter::PutQuantised(int c, int column, int h, int v, const int16_t* coefficients) {
  Plane& plane = components_[c];
  int16_t* base = coefficient_planes_->planes[c];
  if (base == nullptr) return;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(plane.stride - kMargin) / plane.block * 8;
  const int block_row = current_row_ * plane.v + v;
  int16_t* cell = base + static_cast<ptrdiff_t>(block_row) * 8 * stride +
                  (static_cast<ptrdiff_t>(column) * plane.h + h) * 8;
  for (int y = 0; y < 8; ++y) {
    // The input is transposed; swapping the indices stores the block row by row.
    for (int x = 0; x < 8; ++x) cell[y * stride + x] = coefficients[x * 8 + y];
  }
}

int ZdcPixelWriter::EndRow(int row) {
  if (coefficient_planes_ != nullptr) return -1;
  // The row just gathered supplies the chroma below the previous one, so the previous one is
  // converted now. EndRow(0) returns -1, EndRow(1) writes row 0, provided it meets the region.
  if (smooth_vertical_) {
    const int pending = pending_row_;
    pending_row_ = row;
    return pending >= 0 && Convert(pending, region_.left, region_.right) ? pending : -1;
  }
  return Convert(row, region_.left, region_.right) ? row : -1;
}

bool ZdcPixelWriter::WriteMcu(int row, int column) {
  if (coefficient_planes_ != nullptr) return false;
  return Convert(row, column * mcu_width_, (column + 1) * mcu_width_);
}

void ZdcPixelWriter::Finish() {
  // The image's last row has no successor; SampleRow's clamp then repeats the bottom chroma row.
  // If the held row was decoded just as a neighbour, Convert finds it outside the region and
  // writes nothing.
  if (smooth_vertical_ && pending_row_ >= 0) Convert(pending_row_, region_.left, region_.right);
  pending_row_ = -1;
}

// Clips the MCU row and the column span to the region, so callers may pass whole MCUs. False means
// that no pixel was left.
bool ZdcPixelWriter::Convert(int row, int x_begin, int x_end) {
  x_begin = std::max(x_begin, region_.left);
  x_end = std::min(x_end, region_.right);
  const int y_begin = std::max(row * mcu_height_, region_.top);
  const int y_end = std::min((row + 1) * mcu_height_, region_.bottom);
  if (x_begin >= x_end || y_begin >= y_end) return false;
  if (half_chroma_) {
    WriteHalfChromaRows(y_begin, y_end, x_begin, x_end);
    return true;
  }
  for (int y = y_begin; y < y_end; ++y) WriteRow(y, x_begin, x_end);
  return true;
}

void ZdcPixelWriter::WriteHalfChromaRows(int y_begin, int y_end, int x_begin, int x_end) {
  const auto order = plan_.image_color == ZdcColor::kRgb   ? kit::jpeg::PixelOrder::kRgb
                     : plan_.image_color == ZdcColor::kBgr ? kit::jpeg::PixelOrder::kBgr
                                                           : kit::jpeg::PixelOrder::kRgbx;
  const int up_y = components_[1].up_y;
  const ptrdiff_t offset = static_cast<ptrdiff_t>(x_begin - region_.left) * plan_.channels;
  auto pixels = [&](int y) {
    return image_ + static_cast<int64_t>(y - region_.top) * line_bytes_ + offset;
  };
  for (int y = y_begin; y < y_end;) {
    // Rows 2k and 2k + 1 replicate the same chroma row when it is sampled at half the height.
    const bool pair = up_y == 2 && (y & 1) == 0 && y + 1 < y_end;
    const int chroma_row = y / up_y;
    // An odd start falls on the second pixel of a chroma sample: x_begin = 5 starts at chroma
    // sample 2, and the argument x_begin & 1 tells the kernel so.
    kit::jpeg::YccToRgbRowsHalfChroma(
        SampleRow(0, y) + x_begin, pair ? SampleRow(0, y + 1) + x_begin : nullptr,
        SampleRow(1, chroma_row) + x_begin / 2, SampleRow(2, chroma_row) + x_begin / 2, pixels(y),
        pair ? pixels(y + 1) : nullptr, x_end - x_begin, x_begin & 1, order);
    y += pair ? 2 : 1;
  }
}

const int16_t* ZdcPixelWriter::SampleRow(int c, int y) {
  Plane& plane = components_[c];
  // Rows above or below the component repeat its edge row, which vertical smoothing relies on when
  // it asks for row -1 or the one past the end.
  const int sample_row = std::clamp(y, 0, plane.height - 1);
  const int mcu_row = sample_row / plane.rows;
  // With 8 rows per strip, sample row 26 belongs to MCU row 3, hence strip 0, row 2. The pointer
  // holds good until that strip is filled again.
  const int strip = smooth_vertical_ ? mcu_row % 3 : 0;
  return plane.strips[strip].data() +
         static_cast<ptrdiff_t>(sample_row % plane.rows) * plane.stride;
}

void ZdcPixelWriter::UpsampleRow(int c, int y, int x_begin, int x_end, int16_t* out) {
  const Plane& plane = components_[c];
  const int n = x_end - x_begin;
  const bool smooth_x = smooth_ && plane.up_x == 2;
  const bool smooth_y = smooth_vertical_ && plane.up_y == 2;
  const int cy = y / plane.up_y;
  const int16_t* row = SampleRow(c, cy);
  if (!smooth_x) {
    if (plane.up_x == 2) {
      kit::jpeg::ReplicateRow(row + x_begin / 2, out, n + (x_begin & 1));
      // Replication starts at a whole chroma sample, so an odd start yields one value too many at
      // the front. The ranges overlap, which rules out memcpy.
      if ((x_begin & 1) != 0) std::memmove(out, out + 1, sizeof(int16_t) * n);
    } else {
      for (int i = 0; i < n; ++i) out[i] = row[(x_begin + i) / plane.up_x];
    }
    return;
  }
  // Clamping to the valid width keeps the padding in the last MCU from bleeding into edge pixels.
  const int last = plane.width - 1;
  auto at = [&](const int16_t* r, int x) { return int32_t{r[std::clamp(x, 0, last)]}; };
  if (!smooth_y) {
    for (int i = 0; i < n; ++i) {
      const int x = x_begin + i;
      const int cx = x / 2;
      const int32_t a = at(row, cx);
      // 513 and 514 are 4 * 128, which lifts the sample to a byte for clamping, plus a rounding
      // term of 1 or 2 that alternates by column. For a = 10 and a neighbour of 20, the exact 12.5
      // becomes 12 at an even x and 13 at an odd one.
      const int32_t value = (x & 1) == 0 ? (3 * a + at(row, cx - 1) + 513) >> 2
                                         : (3 * a + at(row, cx + 1) + 514) >> 2;
      out[i] = static_cast<int16_t>(Clamp(value) - 128);
    }
    return;
  }
  // The nearer chroma row lies above for an even y and below for an odd one: y = 6 blends rows 3
  // and 2, y = 7 rows 3 and 4.
  const int16_t* near = SampleRow(c, (y & 1) == 0 ? cy - 1 : cy + 1);
  auto column_sum = [&](int x) { return 3 * at(row, x) + at(near, x); };
  for (int i = 0; i < n; ++i) {
    const int x = x_begin + i;
    const int cx = x / 2;
    // The weights 9, 3, 3 and 1 sum to 16, and 16 * 128 = 2048 is the lift to a byte. The
    // remaining 8 or 7 sends ties up at even columns and down at odd ones: a weighted sum of 168,
    // or 10.5, gives 11 or 10.
    const int32_t value = (x & 1) == 0 ? (3 * column_sum(cx) + column_sum(cx - 1) + 2056) >> 4
                                       : (3 * column_sum(cx) + column_sum(cx + 1) + 2055) >> 4;
    out[i] = static_cast<int16_t>(Clamp(value) - 128);
  }
}

void ZdcPixelWriter::WriteInks(const int16_t* const* samples, uint8_t* pixel, int n) const {
  const int channels = plan_.channels;
  // YCCK first becomes CMYK as a four-channel read gives it.
  const bool ycck = plan_.stream_color == ZdcColor::kYcck;
  // Must choose the formula as the kYcckToCmyk case of WriteRow does, or the two outputs of one
  // YCCK stream would drift apart.
  const bool bytes = scale_ > 1 || smooth_ || plan_.byte_formula;
  const bool inverted = plan_.inverted_inks;
  for (int i = 0; i < n; ++i, pixel += channels) {
    uint8_t inks[3];
    if (ycck) {
      const ByteRgb rgb = bytes
                              ? ConvertBytes(Clamp(samples[0][i] + 128), Clamp(samples[1][i] + 128),
                                             Clamp(samples[2][i] + 128))
                              : ConvertSamples(samples[0][i], samples[1][i], samples[2][i]);
      inks[0] = static_cast<uint8_t>(255 - rgb.r);
      inks[1] = static_cast<uint8_t>(255 - rgb.g);
      inks[2] = static_cast<uint8_t>(255 - rgb.b);
    } else {
      for (int c = 0; c < 3; ++c) inks[c] = Clamp(samples[c][i] + 128);
    }
    // Black is converted once and then dims all three colours. With plain inks, C = 55 and K = 127
    // are lights 200 and 128, so red is (200 * 128 + 127) / 255 = 100.
    const uint8_t black = Light(Clamp(samples[3][i] + 128), inverted);
    const uint8_t r = ThroughBlack(Light(inks[0], inverted), black);
    const uint8_t g = ThroughBlack(Light(inks[1], inverted), black);
    const uint8_t b = ThroughBlack(Light(inks[2], inverted), black);
    if (channels == 1) {
      // The luma weights of ITU-R BT.601, as YCbCr streams give grey.
      pixel[0] = static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
    } else if (plan_.image_color == ZdcColor::kBgr) {
      pixel[0] = b;
      pixel[1] = g;
      pixel[2] = r;
    } else {
      pixel[0] = r;
      pixel[1] = g;
      pixel[2] = b;
    }
  }
}

void ZdcPixelWriter::WriteRow(int y, int x_begin, int x_end) {
  const int n = x_end - x_begin;
  // The row buffers and caches have four entries; further components are read separately in the
  // copy path.
  const int count = static_cast<int>(std::min<size_t>(components_.size(), 4));
  const int16_t* samples[4] = {};
  for (int c = 0; c < count; ++c) {
    const Plane& plane = components_[c];
    if (plane.up_x == 1 && plane.up_y == 1) {
      samples[c] = SampleRow(c, y) + x_begin;
    } else if (plane.up_x == 1 && !(smooth_vertical_ && plane.up_y == 2)) {
      samples[c] = SampleRow(c, y / plane.up_y) + x_begin;
    } else {
      // Box replication gives the same row for each output row of a sample row.
      const bool box = !(smooth_ && plane.up_x == 2) && !(smooth_vertical_ && plane.up_y == 2);
      // With vertical replication by 2, rows 6 and 7 share key 3, and the second reuses the
      // first's work. Smoothed rows differ in their weights or are not tracked, so they get -1,
      // which never matches.
      const int key = box ? y / plane.up_y : -1;
      // The span is part of the match because WriteMcu asks for one MCU's width at a time.
      if (key < 0 || key != cached_row_[c] || x_begin != cached_begin_[c] ||
          x_end != cached_end_[c]) {
        UpsampleRow(c, y, x_begin, x_end, rows_[c].data());
        cached_row_[c] = key;
        cached_begin_[c] = x_begin;
        cached_end_[c] = x_end;
      }
      samples[c] = rows_[c].data();
    }
  }
  uint8_t* out = image_ + static_cast<int64_t>(y - region_.top) * line_bytes_;
  const int channels = plan_.channels;
  switch (plan_.kind) {
    case ZdcOutputKind::kGrey:
      kit::jpeg::LevelShiftRow(samples[0], out + (x_begin - region_.left), n);
      return;
    case ZdcOutputKind::kYccToRgb: {
      const auto order = plan_.image_color == ZdcColor::kRgb   ? kit::jpeg::PixelOrder::kRgb
                         : plan_.image_color == ZdcColor::kBgr ? kit::jpeg::PixelOrder::kBgr
                                                               : kit::jpeg::PixelOrder::kRgbx;
      kit::jpeg::YccToRgbRow(samples[0], samples[1], samples[2],
                             out + static_cast<ptrdiff_t>(x_begin - region_.left) * channels, n,
                             order);
      return;
    }
    case ZdcOutputKind::kYccBytes:
    case ZdcOutputKind::kYcckToCmyk: {
      const bool bytes =
          plan_.kind == ZdcOutputKind::kYccBytes || scale_ > 1 || smooth_ || plan_.byte_formula;
      uint8_t* pixel = out + static_cast<ptrdiff_t>(x_begin - region_.left) * channels;
      for (int i = 0; i < n; ++i, pixel += channels) {
        const ByteRgb rgb =
            bytes ? ConvertBytes(Clamp(samples[0][i] + 128), Clamp(samples[1][i] + 128),
                                 Clamp(samples[2][i] + 128))
                  : ConvertSamples(samples[0][i], samples[1][i], samples[2][i]);
        if (plan_.kind == ZdcOutputKind::kYcckToCmyk) {
          pixel[0] = static_cast<uint8_t>(255 - rgb.r);
          pixel[1] = static_cast<uint8_t>(255 - rgb.g);
          pixel[2] = static_cast<uint8_t>(255 - rgb.b);
          // Black skips the colour formula and is merely shifted back to a byte.
          pixel[3] = Clamp(samples[3][i] + 128);
        } else if (plan_.image_color == ZdcColor::kBgr) {
          pixel[0] = rgb.b;
          pixel[1] = rgb.g;
          pixel[2] = rgb.r;
        } else {
          pixel[0] = rgb.r;
          pixel[1] = rgb.g;
          pixel[2] = rgb.b;
          if (channels >= 4) pixel[3] = 255;
        }
      }
      return;
    }
    case ZdcOutputKind::kInkToRgb:
      WriteInks(samples, out + static_cast<ptrdiff_t>(x_begin - region_.left) * channels, n);
      return;
    case ZdcOutputKind::kPacked422: {
      uint8_t* pixel = out + static_cast<ptrdiff_t>(x_begin - region_.left) * 2;
      for (int i = 0; i < n; ++i, pixel += 2) {
        // Counted from the region's left edge, so a line begins with Cb even if the region starts
        // at an odd image column. With left = 5, pixel 5 carries Cb and pixel 6 Cr.
        const int column = x_begin - region_.left + i;
        pixel[0] = Clamp(samples[0][i] + 128);
        pixel[1] = Clamp(samples[(column & 1) == 0 ? 1 : 2][i] + 128);
      }
      return;
    }
    case ZdcOutputKind::kCopy:
      break;
  }
  // Components to channels. More than four components pass through beyond the fourth too.
  const int components = static_cast<int>(components_.size());
  if (components == 3 && channels == 3) {
    uint8_t* pixels = out + static_cast<ptrdiff_t>(x_begin - region_.left) * 3;
    if (plan_.reverse) {
      kit::jpeg::LevelShiftPixelsRow(samples[2], samples[1], samples[0], pixels, n);
    } else {
      kit::jpeg::LevelShiftPixelsRow(samples[0], samples[1], samples[2], pixels, n);
    }
    return;
  }
  std::vector<const int16_t*> extra;
  for (int c = 4; c < components && c < channels; ++c) {
    extra.push_back(SampleRow(c, y / components_[c].up_y) + x_begin / components_[c].up_x);
  }
  const bool grey = components == 1;
  uint8_t* pixel = out + static_cast<ptrdiff_t>(x_begin - region_.left) * channels;
  for (int i = 0; i < n; ++i, pixel += channels) {
    for (int ch = 0; ch < channels; ++ch) {
      // Swaps channels 0 and 2; channel 1 and those from 3 on keep their place.
      const int source = plan_.reverse && ch <= 2 ? 2 - ch : ch;
      uint8_t value = 0;
      if (grey && ch >= 1) {
        // Relies on channel 0 being stored before channels 1 and 2 copy it; later channels are set
        // to 255.
        value = ch <= 2 ? pixel[0] : 255;
      } else if (source < count) {
        value = Clamp(samples[source][i] + 128);
      } else if (source < components) {
        value = Clamp(extra[source - 4][i] + 128);
      } else if (ch == 3 && plan_.image_color == ZdcColor::kCmyk) {
        // A CMYK buffer gets 255 in a fourth channel that the stream does not supply; other
        // channels without a source stay 0.
        value = 255;
      }
      pixel[ch] = value;
    }
  }
}
