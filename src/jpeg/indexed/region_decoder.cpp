/*
 * Decodes a rectangle of a baseline JPEG one MCU row at a time, into three-byte pixels or through
 * a passthrough encoder. SetScale or SetPassthrough comes first, because SetRegion divides by the
 * MCU size they set and sizes the planes from their geometry; for pixels, SetOutput must also
 * precede Decode. For each MCU row Decode loads the bytes from the index entry that holds the
 * first covered MCU, walks on to the last covered one, and lets OutputRow convert the samples. Bit
 * position, DC predictors and coefficient blocks carry over between MCUs, so they are taken
 * strictly in stream order.
 */
#include "jpeg/indexed/region_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/image_exception.h"
#include "jpeg/indexed/jpeg_index.h"
#include "jpeg/indexed/passthrough_encoder.h"
#include "kit/jpeg/block_decoder.h"
#include "kit/jpeg/colour_decode.h"

namespace {

// The colour kernels may read this many samples past a row's last pixel.
constexpr int kRowSlack = 64;

// Quantised values pass through unchanged in passthrough mode.
constexpr std::array<int16_t, 64> kUnitSteps = [] {
  std::array<int16_t, 64> steps{};
  steps.fill(1);
  return steps;
}();

// The division is done in double: dividing the signed value by the unsigned divisor directly would
// turn a negative edge into a huge positive one.
int32_t RoundDivide(int32_t value, uint32_t divisor) {
  return qvxRound(static_cast<double>(value) / divisor);
}

// Rounds towards minus infinity for a positive divisor. With 16, a value of -1 gives -((1 + 15) /
// 16) = -1, where plain division gives 0 and would hide a rectangle that starts left of the image
// from the check in SetRegion.
int32_t FloorDivide(int64_t value, int64_t divisor) {
  return static_cast<int32_t>(value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor));
}

// `grey` is scratch space for the level-shifted samples and needs the kernel's slack past `width`.
// The three channels are equal, so RGB and BGR output need no distinction here.
void GreyToRgbRow(const int16_t* y, uint8_t* grey, uint8_t* out, int width) {
  kit::jpeg::LevelShiftRow(y, grey, width);
  for (int i = 0; i < width; ++i) {
    out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = grey[i];
  }
}

}  // namespace

void qvxJpegDecoder::Fail(const char* text) {
  throw qvxImageException(qvxImageErrorCode::kJpeg, text);
}

// The frame description is held by reference and must outlive the decoder. The stream size later
// caps the end of the last index entry.
qvxJpegDecoder::qvxJpegDecoder(const qvxJpegFrameInfo& frame, qvxFile& stream)
    : frame_(frame), reader_(stream.OpenRead(qvxFileMode::kRandomAccess)) {
  stream_size_ = reader_.GetSize();
}

void qvxJpegDecoder::SetScale(uint32_t scale) {
  blocks_ = qvxCreateBlockDecoders(frame_, scale, geometry_);
  layout_ = qvxGetJpegLayout(frame_);
  scale_ = scale;
  // An MCU 16 pixels wide gives 16 / 8 = 2 output columns at scale 8.
  mcu_width_ = static_cast<int32_t>(frame_.mcu_width / scale);
  mcu_height_ = static_cast<int32_t>(frame_.mcu_height / scale);
  ListBlocks(nullptr);
}

void qvxJpegDecoder::SetPassthrough(qvxPassthroughEncoder& encoder) {
  blocks_ = qvxCreateBlockDecoders(frame_, 0, geometry_);
  layout_ = qvxGetJpegLayout(frame_);
  encoder_ = &encoder;
  // The block decoders are asked for with scale 0, but SetRegion divides by scale_, so it is 1
  // here and the region stays in full-scale pixels.
  scale_ = 1;
  mcu_width_ = static_cast<int32_t>(frame_.mcu_width);
  mcu_height_ = static_cast<int32_t>(frame_.mcu_height);
  ListBlocks(kUnitSteps.data());
}

// `dequantise_all` replaces every component's quantisation table when given.
void qvxJpegDecoder::ListBlocks(const int16_t* dequantise_all) {
  // to_decode_ keeps raw pointers into coefficients_ and lasts_, so both get their final size
  // before the loop and must not be resized without listing the blocks again. Blocks of one
  // component share that component's DC predictor.
  coefficients_.assign(blocks_.size(), Coefficients{});
  lasts_.assign(blocks_.size(), 0);
  to_decode_.clear();
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const int c = blocks_[i].component;
    const qvxJpegComponent& component = frame_.components[c];
    const int16_t* dequantise = dequantise_all != nullptr
                                    ? dequantise_all
                                    : frame_.quant_tables[component.quant_table].transposed.data();
    to_decode_.push_back({&frame_.dc_tables[component.dc_table],
                          &frame_.ac_tables[component.ac_table], dequantise, &predictors_[c],
                          coefficients_[i].values, &lasts_[i],
                          // At 1/8 a full-resolution block gives its DC value alone.
                          blocks_[i].kind == qvxBlockKind::k1x1});
  }
}

// Scaled first, then mapped to MCUs. At scale 4, left 100 and right 300 become 25 and 75; with
// MCUs of 16 / 4 = 4 output pixels the columns run from 25 / 4 = 6 to 74 / 4 = 18.
void qvxJpegDecoder::SetRegion(const qvxRect& rect) {
  region_ = {RoundDivide(rect.left, scale_), RoundDivide(rect.top, scale_),
             RoundDivide(rect.right, scale_), RoundDivide(rect.bottom, scale_)};
  range_.first_column = FloorDivide(region_.left, mcu_width_);
  range_.first_row = FloorDivide(region_.top, mcu_height_);
  // The right and bottom edges are exclusive: a right of 32 with 16-pixel MCUs must end in column
  // 1, not 2. Widening first keeps the subtraction from overflowing.
  range_.last_column = FloorDivide(int64_t{region_.right} - 1, mcu_width_);
  range_.last_row = FloorDivide(int64_t{region_.bottom} - 1, mcu_height_);
  // The padded MCUs always cover a rectangle inside the image; anything else is the caller's
  // mistake, refused rather than read past the frame.
  if (region_.IsEmpty() || range_.first_column < 0 || range_.first_row < 0 ||
      range_.last_column >= static_cast<int32_t>(frame_.mcus_per_row) ||
      range_.last_row >= static_cast<int32_t>(frame_.mcu_rows)) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxJpegDecoder::SetRegion");
  }
  if (encoder_ == nullptr) AllocatePlanes();
}

void qvxJpegDecoder::SetOutput(uint8_t* first_byte, int64_t stride, bool bgr, qvxPoint landing) {
  output_ = first_byte;
  output_stride_ = stride;
  bgr_ = bgr;
  landing_ = landing;
}

// The planes hold a single MCU row, which the next one overwrites, so OutputRow has to run before
// decoding goes on. Three columns of 16 samples give a stride of (48 + 64 + 15) & ~15 = 112.
void qvxJpegDecoder::AllocatePlanes() {
  const int64_t columns = range_.last_column - range_.first_column + 1;
  size_t total = 0;
  std::array<size_t, 3> starts{};
  for (size_t c = 0; c < geometry_.size(); ++c) {
    // Rows aligned to 16 samples, with room for the kernels' overreach.
    plane_strides_[c] = (columns * geometry_[c].width + kRowSlack + 15) & ~int64_t{15};
    starts[c] = total;
    total += static_cast<size_t>(plane_strides_[c]) * geometry_[c].height;
  }
  // The 16 extra samples leave room to move the base up to a 32-byte boundary.
  samples_.assign(total + 16, 0);
  int16_t* base = samples_.data();
  // A buffer that starts 4 samples past a boundary is moved by 12. Since the strides are multiples
  // of 16, each row of each plane is then aligned as well.
  base += (16 - (reinterpret_cast<uintptr_t>(base) / sizeof(int16_t)) % 16) % 16;
  for (size_t c = 0; c < geometry_.size(); ++c) planes_[c] = base + starts[c];
  const size_t row = static_cast<size_t>(region_.Width()) + 2 * kRowSlack;
  grey_row_.assign(row, 0);
}

void qvxJpegDecoder::DecodeMcu(kit::jpeg::BitReader& reader, int32_t column, bool store) {
  // May be negative for MCUs decoded on the way to the region; it is used only when `store` is
  // set.
  const int32_t local = column - range_.first_column;
  const kit::jpeg::Status status = kit::jpeg::DecodeBlocks(reader, to_decode_, store);
  if (store && status == kit::jpeg::Status::kOk) PutMcu(local);
  if (status != kit::jpeg::Status::kOk) Fail(kit::jpeg::StatusText(status).data());
  // Zero bits past the data were taken for codes: the data ended before this MCU did.
  if (reader.Overrun()) Fail("JPEG data ends before the region's last MCU");
}

// Takes the blocks in the order DecodeBlocks filled them. A block's place is its MCU's start plus
// its offset inside the MCU: in the third covered MCU (local 2) of a 16-sample-wide component, a
// block with x 8 starts at sample 2 * 16 + 8 = 40.
void qvxJpegDecoder::PutMcu(int32_t local) {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const qvxBlockDecoder& decoder = blocks_[i];
    int16_t* block = coefficients_[i].values;
    const int last = lasts_[i];
    if (decoder.kind == qvxBlockKind::kPassthrough) {
      encoder_->EncodeBlock(decoder.component, block);
    } else {
      const int c = decoder.component;
      int16_t* out =
          planes_[c] + decoder.y * plane_strides_[c] + local * geometry_[c].width + decoder.x;
      qvxReduceBlock(decoder.kind, block, last, out, plane_strides_[c]);
    }
    // The next MCU is decoded into the same array, which has to be zero again because zero
    // coefficients are not written out one by one.
    kit::jpeg::ClearBlock(block, last);
  }
}

// Expects reader.next to stand at the marker or at fill bytes before it. For FF FF D3 the first FF
// is skipped and FF D3 matches; the mask accepts D0 to D7, so the marker's number is not compared
// with the expected one.
void qvxJpegDecoder::Restart(kit::jpeg::BitReader& reader) {
  const uint8_t* p = reader.next;
  while (reader.end - p >= 2 && p[0] == 0xFF && p[1] == 0xFF) ++p;
  if (reader.end - p < 2 || p[0] != 0xFF || (p[1] & 0xF8) != 0xD0) {
    Fail("restart marker missing");
  }
  reader.next = p + 2;
  // An interval begins on a byte boundary with its DC prediction at 0, so nothing of the bit state
  // or predictors may cross the marker.
  reader.Reset();
  ResetPredictors();
}

void qvxJpegDecoder::OutputRow(int32_t mcu_row) {
  const int32_t row_top = mcu_row * mcu_height_;
  const int32_t first = std::max(region_.top, row_top);
  const int32_t end = std::min(region_.bottom, row_top + mcu_height_);
  const int width = static_cast<int>(region_.Width());
  const int32_t x = region_.left - range_.first_column * mcu_width_;  // In the strip.
  const auto order = bgr_ ? kit::jpeg::PixelOrder::kBgr : kit::jpeg::PixelOrder::kRgb;
  // Chroma kept at its own resolution (full scale only) is replicated to the luminance's.
  const int shift_x = scale_ == 1 && layout_ != qvxJpegLayout::k444 ? 1 : 0;
  const int shift_y = scale_ == 1 && layout_ == qvxJpegLayout::k420 ? 1 : 0;
  // A reduced MCU of 8 x 8 (4:2:0 at 1/2) converts like a full-scale 4:4:4 one; every other
  // reduced MCU has a conversion of its own, with other rounding (colour_decode.h).
  const bool reduced_rounding = scale_ != 1 && (mcu_width_ != 8 || mcu_height_ != 8);
  const auto convert = reduced_rounding ? kit::jpeg::ConvertYCbCrToRgbRow : kit::jpeg::YccToRgbRow;
  for (int32_t y = first; y < end;) {
    const int32_t ly = y - row_top;
    uint8_t* out = output_ + (y - region_.top + landing_.y) * output_stride_ + landing_.x * 3;
    const int16_t* luma = planes_[0] + ly * plane_strides_[0] + x;
    if (layout_ == qvxJpegLayout::kGrey) {
      GreyToRgbRow(luma, grey_row_.data(), out, width);
      ++y;
      continue;
    }
    const int64_t cy = ly >> shift_y;
    // With halved chroma an x of 5 starts at chroma sample 2, and the x & 1 passed below tells the
    // kernel that this sample's second pixel comes first.
    const int16_t* cb = planes_[1] + cy * plane_strides_[1] + (x >> shift_x);
    const int16_t* cr = planes_[2] + cy * plane_strides_[2] + (x >> shift_x);
    if (shift_x != 0) {
      // Half-width chroma is replicated as it is converted; in 4:2:0 an even row and the one
      // below it share their chroma row, and go together.
      const bool two = shift_y != 0 && (ly & 1) == 0 && y + 1 < end;
      kit::jpeg::YccToRgbRowsHalfChroma(luma, two ? luma + plane_strides_[0] : nullptr, cb, cr, out,
                                        two ? out + output_stride_ : nullptr, width, x & 1, order);
      // A region that starts on an odd line converts that line alone and then falls in with the
      // pairs.
      y += two ? 2 : 1;
      continue;
    }
    convert(luma, cb, cr, out, width, order);
    ++y;
  }
}

// With 100 MCUs per row and 40 per entry, columns 30 to 50 of row 2 are MCUs 230 to 250. Bytes are
// read from entry 230 / 40 = 5 up to the start of entry 290 / 40 = 7, and MCUs 200 to 229 are
// decoded without being stored.
void qvxIndexedJpegDecoder::Decode() {
  const int64_t per_row = frame_.mcus_per_row;
  const int64_t interval = frame_.restart_interval;
  const int64_t per_entry = index_.GetMcusPerEntry(static_cast<int32_t>(interval));
  if (per_entry <= 0) Fail("invalid restart interval");
  qvxBuffer bytes;
  kit::jpeg::BitReader reader;
  int64_t previous_end = -1;
  int64_t previous_last = -1;
  bool at_entry_start = false;
  for (int32_t y = range_.first_row; y <= range_.last_row; ++y) {
    const int64_t first = y * per_row + range_.first_column;
    const int64_t last = y * per_row + range_.last_column;
    const int64_t start = index_.GetEntryOffset(static_cast<int32_t>(first / per_entry));
    // The entry after the one that holds the last MCU.
    const int64_t end = std::min(
        index_.GetEntryOffset(static_cast<int32_t>((last + per_entry) / per_entry)), stream_size_);
    int64_t m = first;
    // An equal end means that the loaded bytes already reach through this row, so the reader goes
    // on where the last row left it. The MCUs between the two rows' covered spans are still
    // entropy-decoded, to keep bit position and predictors right.
    if (end == previous_end) {
      m = previous_last + 1;
    } else {
      if (start < 0 || start >= end || end - start > 0x7FFFFFFF) Fail("invalid index entry");
      // One buffer for the request, grown to the longest row's bytes.
      const auto length = static_cast<uint32_t>(end - start);
      if (bytes.GetSize() < length) bytes.Allocate(length, "MCU row");
      reader_.Seek(start);
      reader_.ReadExact(bytes.Bytes().first(length), "MCU row");
      reader = kit::jpeg::BitReader{};
      reader.next = bytes.GetPointer().Get();
      reader.end = reader.next + length;
      ResetPredictors();
      // An entry's bytes begin past its marker, so Restart must not look for one although the
      // phase is 0.
      at_entry_start = true;
      m = first - first % per_entry;
    }
    // Counted along rather than divided out per MCU.
    int64_t column = m % per_row;
    // Without restart intervals the phase stays 1 and Restart is never called.
    int64_t phase = interval > 0 ? m % interval : 1;
    for (; m <= last; ++m) {
      if (phase == 0 && !at_entry_start) Restart(reader);
      at_entry_start = false;
      DecodeMcu(reader, static_cast<int32_t>(column), m >= first);
      // Decoding can begin in an earlier MCU row than the covered one, so the column wraps.
      if (++column == per_row) column = 0;
      if (interval > 0 && ++phase == interval) phase = 0;
    }
    if (encoder_ == nullptr) OutputRow(y);
    previous_end = end;
    previous_last = last;
  }
}
