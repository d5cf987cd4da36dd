// The stream writer: header segments, quantisation and Huffman tables, one interleaved baseline
// scan or a fixed progressive script with per-scan optimal tables, end of image.

#include "jpeg/zdc/encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "jpeg/zdc/encoder_input.h"
#include "kit/jpeg/block_encoder.h"
#include "kit/jpeg/fdct.h"
#include "kit/jpeg/mcu_encoder.h"
#include "kit/jpeg/tables.h"

namespace {

using kit::jpeg::BitWriter;

// Output through one buffer; a unit is coded straight into it after a check for its worst case.
class Output {
 public:
  // The memory capacity is read from jpeg_buffer_size here, before Drain and WriteSession
  // overwrite that field with the bytes written. An interrupted write therefore still knows its
  // real limit on later calls.
  Output(JPEG_PROPERTIES& properties, ZdcByteSink* sink, bool memory)
      : properties_(properties),
        sink_(sink),
        memory_(memory),
        capacity_(properties.jpeg_buffer_size),
        buffer_(1 << 16) {
    writer.next = buffer_.data();
  }

  // Makes room for `bytes` more; fails when a memory output is full.
  ZdcStatus Reserve(size_t bytes) {
    // Draining comes before growing, so the buffer is empty when it is resized and no bytes have
    // to be kept. The write position is set again afterwards because resize may move the storage.
    if (static_cast<size_t>(buffer_.data() + buffer_.size() - writer.next) >= bytes) {
      return ZdcStatus::kSuccess;
    }
    if (ZdcStatus status = Drain(); status != ZdcStatus::kSuccess) return status;
    if (buffer_.size() < bytes) buffer_.resize(bytes);
    writer.next = buffer_.data();
    return ZdcStatus::kSuccess;
  }

  // Each byte makes its own check, so a header segment may run across a drain and can be longer
  // than the buffer. Only block coding, which stores through `writer` directly, needs a larger
  // Reserve first.
  ZdcStatus Byte(uint8_t value) {
    if (ZdcStatus status = Reserve(1); status != ZdcStatus::kSuccess) return status;
    *writer.next++ = value;
    return ZdcStatus::kSuccess;
  }
  // High byte first, the byte order of all JPEG segment fields.
  ZdcStatus Word(uint16_t value) {
    if (ZdcStatus status = Byte(static_cast<uint8_t>(value >> 8)); status != ZdcStatus::kSuccess) {
      return status;
    }
    return Byte(static_cast<uint8_t>(value));
  }
  ZdcStatus Bytes(std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) {
      if (ZdcStatus status = Byte(byte); status != ZdcStatus::kSuccess) return status;
    }
    return ZdcStatus::kSuccess;
  }
  ZdcStatus Marker(int code) {
    if (ZdcStatus status = Byte(0xFF); status != ZdcStatus::kSuccess) return status;
    return Byte(static_cast<uint8_t>(code));
  }

  // Writes out what the buffer holds.
  ZdcStatus Drain() {
    // Only whole bytes between the buffer's start and writer.next are passed on. In memory mode
    // written_ never exceeds capacity_: with a capacity of 100 and 90 bytes written, 10 more fit
    // exactly, while 11 store the first 10 and fail. A failing sink leaves written_ and the buffer
    // position as they were.
    const size_t count = static_cast<size_t>(writer.next - buffer_.data());
    if (memory_) {
      if (written_ + count > capacity_) {
        // The output keeps the stream as far as it fits, and its size says how far that is.
        std::memcpy(properties_.jpeg_buffer + written_, buffer_.data(), capacity_ - written_);
        written_ = capacity_;
        writer.next = buffer_.data();
        properties_.jpeg_buffer_size = static_cast<uint32_t>(written_);
        return ZdcStatus::kOutputBufferTooSmall;
      }
      std::memcpy(properties_.jpeg_buffer + written_, buffer_.data(), count);
    } else if (sink_ == nullptr || !sink_->Write(std::span<const uint8_t>(buffer_.data(), count))) {
      return ZdcStatus::kFileError;
    }
    written_ += count;
    writer.next = buffer_.data();
    return ZdcStatus::kSuccess;
  }

  uint64_t Written() const { return written_; }
  // The most that one Reserve can make room for without growing the buffer.
  size_t Capacity() const { return buffer_.size(); }

  // Shared by header bytes and entropy-coded bits. Its position must stay inside buffer_, so code
  // that stores through it calls Reserve beforehand with its worst case.
  BitWriter writer;

 private:
  JPEG_PROPERTIES& properties_;
  ZdcByteSink* sink_;
  bool memory_;
  uint64_t capacity_;  // Of a memory output; the record's size field reports what was written.
  std::vector<uint8_t> buffer_;
  uint64_t written_ = 0;
};

// Evaluates the expression once and leaves the enclosing function on anything but success,
// kInterruptSuccess included. Inside a lambda it leaves only the lambda, so the lambda's own
// result has to be checked again by its caller.
#define ZDC_TRY(expression)                                                               \
  do {                                                                                    \
    if (ZdcStatus status_ = (expression); status_ != ZdcStatus::kSuccess) return status_; \
  } while (false)

// A Huffman table in the form a DHT segment carries: counts[i] is the number of codes of length i
// + 1, and the symbols follow in order of increasing code length, so their number equals the sum
// of the counts.
struct HuffmanSpec {
  std::array<uint8_t, 16> counts{};
  std::vector<uint8_t> symbols;
};

// Everything decided before the first byte is written. The writers keep references to it and
// prepare their tables from it on construction, so Plan has to finish first and the plan must not
// change or move afterwards.
struct EncodePlan {
  ZdcFrame frame;
  bool conversion = false;
  std::array<std::array<uint16_t, 64>, 4> quant{};  // Zig-zag order, as written.
  int quant_count = 2;
  std::array<HuffmanSpec, 4> dc;  // By table identifier.
  std::array<HuffmanSpec, 4> ac;
  int huffman_count = 2;
};

HuffmanSpec Standard(const kit::jpeg::StandardHuffmanTable& table) {
  HuffmanSpec spec;
  spec.counts = table.counts;
  spec.symbols.assign(table.symbols, table.symbols + table.symbol_count);
  return spec;
}

// Quality scaling of an 8-bit table value (IJG convention).
uint16_t Scale(int value, int quality) {
  // Quality 0 or less leaves the value as it is. Otherwise quality 25 gives scale 200 and turns 16
  // into 32, and quality 75 gives scale 50 and turns 16 into 8. Quality 100 gives scale 0, where
  // the lower clamp keeps the divisor at 1 instead of 0.
  if (quality <= 0) return static_cast<uint16_t>(value);
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  return static_cast<uint16_t>(std::clamp((value * scale + 50) / 100, 1, 255));
}

ZdcStatus Plan(const JPEG_PROPERTIES& p, EncodePlan& plan) {
  using enum ZdcColor;
  const int channels = static_cast<int>(p.jpeg_channels);
  if (channels > 4) return ZdcStatus::kUnsupportedFrame;
  // True only when the samples must change colour on the way in. An RGB or CMYK stream takes its
  // samples unconverted, and YCbCr, grey and unspecified images are passed through too.
  plan.conversion = !(p.jpeg_color == kRgb || p.jpeg_color == kCmyk || p.image_color == kYCbCr ||
                      p.image_color == kGrey || p.image_color == kOther);
  ZdcFrame& frame = plan.frame;
  frame.marker = p.progressive != 0 ? 0xC2 : 0xC0;
  frame.width = static_cast<int>(p.jpeg_width);
  frame.height = static_cast<int>(p.jpeg_height);
  // The frame header stores both dimensions in 16 bits.
  if (frame.width > 65535 || frame.height > 65535) return ZdcStatus::kUnsupportedFrame;
  // Packed 4:2:2 input holds chroma for pairs of pixels, whatever sampling the record names.
  const bool packed = p.image_subsampling == 2 && p.image_color == kYCbCr;
  const int layout = packed ? 2 : static_cast<int>(p.jpeg_subsampling);
  // A single component is coded block by block (T.81 A.2.2): the frame cannot subsample it.
  if (channels == 1 && layout != 0) return ZdcStatus::kUnsupportedSubsampling;
  for (int i = 0; i < channels; ++i) {
    ZdcComponent component;
    // The four-component layouts with subsampling number their components from 0.
    component.id = layout == 3 || layout == 4 ? i : i + 1;
    // Layouts 1 and 3 sample the leading component 2x2, layouts 2 and 4 sample it 2x1. In layouts
    // 3 and 4 the fourth component has the full resolution as well, so a layout 3 MCU holds 4 + 1
    // + 1 + 4 = 10 blocks, the most that T.81 allows in an interleaved scan.
    const bool first = i == 0 || (i == 3 && layout >= 3);
    if (first && (layout == 1 || layout == 3)) component.h = component.v = 2;
    if (first && (layout == 2 || layout == 4)) component.h = 2;
    // Without subsampling the choice follows plan.conversion, and every component after the first
    // moves to table 1. With subsampling it follows the record's color_conversion field, and a
    // fourth component stays on table 0 with the first.
    if (layout == 0) {
      component.quant_id = i > 0 && plan.conversion ? 1 : 0;
    } else {
      component.quant_id = (i == 1 || i == 2) && p.color_conversion != 0 ? 1 : 0;
    }
    frame.components.push_back(component);
  }
  // The flag alone overrides the choice above: component 0 uses table 0 and the others table 1.
  // This also holds when the flag is set but no table is supplied and the standard pair is used
  // below.
  if (p.use_given_quant_tables != 0) {
    for (size_t i = 0; i < frame.components.size() && i < 4; ++i) {
      frame.components[i].quant_id = i == 0 ? 0 : std::min<int>(static_cast<int>(i), 1);
    }
  }
  frame.max_h = frame.max_v = 1;
  for (const ZdcComponent& c : frame.components) {
    frame.max_h = std::max(frame.max_h, c.h);
    frame.max_v = std::max(frame.max_v, c.v);
  }
  // Both divisions round up, so a partial MCU at the edge counts as a whole one. A width of 100
  // with max_h 2 gives (100 + 15) / 16 = 7 MCUs.
  frame.mcus_per_row = (frame.width + 8 * frame.max_h - 1) / (8 * frame.max_h);
  frame.mcu_rows = (frame.height + 8 * frame.max_v - 1) / (8 * frame.max_v);
  for (ZdcComponent& c : frame.components) {
    // The size in samples is rounded up, while the block counts cover whole MCUs and so include
    // padding. At width 100 with 7 MCUs, a component with h = 2 is 100 samples wide but has 14
    // blocks per row, one more than the 13 its samples need. Single-component scans depend on this
    // difference.
    c.width = (frame.width * c.h + frame.max_h - 1) / frame.max_h;
    c.height = (frame.height * c.v + frame.max_v - 1) / frame.max_v;
    c.blocks_wide = frame.mcus_per_row * c.h;
    c.blocks_high = frame.mcu_rows * c.v;
  }

  // Tables: the caller's when given, else those of T.81 Annex K scaled by the quality.
  bool given_quant = false;
  for (const ZdcGivenQuantTable& table : p.given_quant_tables)
    given_quant |= table.values != nullptr;
  if (p.use_given_quant_tables != 0 && given_quant) {
    plan.quant_count = 0;
    for (const ZdcGivenQuantTable& table : p.given_quant_tables) {
      // Entries without values or with an identifier above 3 are skipped. The quality scaling
      // applies to the caller's tables too, so quality 0 is the way to have them used unchanged.
      if (table.values == nullptr || table.id > 3) continue;
      for (int k = 0; k < 64; ++k)
        plan.quant[table.id][k] = Scale(table.values[k], static_cast<int>(p.quality));
      plan.quant_count = std::max<int>(plan.quant_count, static_cast<int>(table.id) + 1);
    }
  } else {
    for (int k = 0; k < 64; ++k) {
      plan.quant[0][k] = Scale(kit::jpeg::kLuminanceQuantisation[k], static_cast<int>(p.quality));
      plan.quant[1][k] = Scale(kit::jpeg::kChrominanceQuantisation[k], static_cast<int>(p.quality));
    }
    plan.quant_count = 2;
  }
  bool given_huffman = false;
  for (const ZdcGivenHuffmanTable& t : p.given_huffman_tables) {
    // An entry counts only with both arrays present. If the flag is set but no entry qualifies,
    // the standard tables are used.
    given_huffman |= t.bits != nullptr && t.values != nullptr;
  }
  if (p.use_given_huffman_tables != 0 && given_huffman) {
    plan.huffman_count = 0;
    for (const ZdcGivenHuffmanTable& t : p.given_huffman_tables) {
      if (t.bits == nullptr || t.values == nullptr || t.id < 0 || t.id > 3) continue;
      HuffmanSpec spec;
      int total = 0;
      // The sum of the sixteen counts tells how many symbols to read from the caller's array,
      // which must hold at least that many. The limit of 256 is checked before anything is read,
      // since a symbol is one byte and can take no more distinct values.
      for (int i = 0; i < 16; ++i) total += spec.counts[i] = t.bits[i];
      if (total > 256) return ZdcStatus::kBadHuffmanTable;
      spec.symbols.assign(t.values, t.values + total);
      (t.table_class == 0 ? plan.dc : plan.ac)[t.id] = spec;
      plan.huffman_count = std::max(plan.huffman_count, t.id + 1);
    }
  } else {
    plan.dc[0] = Standard(kit::jpeg::kLuminanceDc);
    plan.ac[0] = Standard(kit::jpeg::kLuminanceAc);
    plan.dc[1] = Standard(kit::jpeg::kChrominanceDc);
    plan.ac[1] = Standard(kit::jpeg::kChrominanceAc);
    plan.huffman_count = channels == 1 ? 1 : 2;
  }
  return ZdcStatus::kSuccess;
}

// `tables_only_elsewhere`: an entropy-only write, whose tables a header-only write gave before.
ZdcStatus WriteHeader(const JPEG_PROPERTIES& p, const EncodePlan& plan, Output& out,
                      bool tables_elsewhere) {
  using enum ZdcColor;
  // An entropy-only write gets the start-of-image marker and nothing else from this function. Its
  // frame and scan headers come later from the writer's Start.
  ZDC_TRY(out.Marker(0xD8));
  if (tables_elsewhere) return ZdcStatus::kSuccess;
  // The Adobe segment carries the colour transform that JFIF cannot express: 2 for YCCK, 0 for RGB
  // and CMYK. Without it a reader could take three components for YCbCr. Its length of 14 is 2 for
  // the length itself, 5 for the name, 6 for the three words and 1 for the transform.
  if (p.jpeg_color == kRgb || p.jpeg_color == kCmyk || p.jpeg_color == kYcck) {
    ZDC_TRY(out.Marker(0xEE));
    ZDC_TRY(out.Word(14));
    ZDC_TRY(out.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("Adobe"), 5)));
    ZDC_TRY(out.Word(p.adobe_version));
    ZDC_TRY(out.Word(p.adobe_flags0));
    ZDC_TRY(out.Word(p.adobe_flags1));
    ZDC_TRY(out.Byte(p.jpeg_color == kYcck ? 2 : 0));
  } else {
    ZDC_TRY(out.Marker(0xE0));
    ZDC_TRY(out.Word(16));
    // Five bytes take in the string's terminating zero, which is part of the JFIF identifier. The
    // Adobe name above is five letters and goes without one.
    ZDC_TRY(out.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("JFIF"), 5)));
    ZDC_TRY(out.Word(p.jfif_version));
    ZDC_TRY(out.Byte(p.density_units));
    ZDC_TRY(out.Word(p.x_density));
    ZDC_TRY(out.Word(p.y_density));
    // Thumbnail width and height of zero, so no thumbnail data follows and the segment ends at its
    // 16 bytes.
    ZDC_TRY(out.Byte(0));
    ZDC_TRY(out.Byte(0));
  }
  char comment[80];
  std::span<const uint8_t> text;
  // A null pointer selects the default text, written with its terminating zero. A non-null pointer
  // with size 0 leaves the comment segment out altogether.
  if (p.jpeg_comment != nullptr) {
    text = std::span<const uint8_t>(p.jpeg_comment, p.jpeg_comment_size);
  } else {
    const int length = std::snprintf(comment, sizeof(comment), "Kestravia JPEG Library, version %s",
                                     kZdcVersion.internal_version);
    text = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(comment),
                                    static_cast<size_t>(length) + 1);
  }
  if (!text.empty()) {
    // The segment's 16-bit length counts its own two bytes, so longer text is cut: 65531 + 2 =
    // 65533 still fits the field.
    const size_t length = std::min<size_t>(text.size(), 65531);
    ZDC_TRY(out.Marker(0xFE));
    ZDC_TRY(out.Word(static_cast<uint16_t>(length + 2)));
    ZDC_TRY(out.Bytes(text.first(length)));
  }
  // Each table gets its own segment of 2 + 1 + 64 = 67 bytes. The byte holding i has zero in its
  // upper four bits, which marks the values as 8-bit.
  for (int i = 0; i < plan.quant_count; ++i) {
    ZDC_TRY(out.Marker(0xDB));
    ZDC_TRY(out.Word(67));
    ZDC_TRY(out.Byte(static_cast<uint8_t>(i)));
    for (int k = 0; k < 64; ++k) ZDC_TRY(out.Byte(static_cast<uint8_t>(plan.quant[i][k])));
  }
  return ZdcStatus::kSuccess;
}

// Writes only the table's body, 17 bytes plus the symbols. The marker and the length belong to the
// caller, which lets WriteHuffmanTables put several tables into one segment.
ZdcStatus WriteHuffman(Output& out, int table_class, int id, const HuffmanSpec& spec) {
  ZDC_TRY(out.Byte(static_cast<uint8_t>(table_class << 4 | id)));
  ZDC_TRY(out.Bytes(spec.counts));
  return out.Bytes(spec.symbols);
}

ZdcStatus WriteFrameHeader(const JPEG_PROPERTIES& p, const EncodePlan& plan, Output& out) {
  const ZdcFrame& frame = plan.frame;
  ZDC_TRY(out.Marker(frame.marker));
  ZDC_TRY(out.Word(static_cast<uint16_t>(8 + 3 * frame.components.size())));
  ZDC_TRY(out.Byte(8));
  ZDC_TRY(out.Word(static_cast<uint16_t>(frame.height)));
  ZDC_TRY(out.Word(static_cast<uint16_t>(frame.width)));
  ZDC_TRY(out.Byte(static_cast<uint8_t>(frame.components.size())));
  for (const ZdcComponent& c : frame.components) {
    ZDC_TRY(out.Byte(static_cast<uint8_t>(c.id)));
    // Both factors share a byte, horizontal in the upper half: 2x1 sampling is written as 0x21.
    ZDC_TRY(out.Byte(static_cast<uint8_t>(c.h << 4 | c.v)));
    ZDC_TRY(out.Byte(static_cast<uint8_t>(c.quant_id)));
  }
  // The restart interval is announced only when there is one. It stands before the first scan
  // header and holds for all scans that follow, so a progressive write uses the same interval in
  // each scan.
  if (p.restart_interval != 0) {
    ZDC_TRY(out.Marker(0xDD));
    ZDC_TRY(out.Word(4));
    ZDC_TRY(out.Word(static_cast<uint16_t>(p.restart_interval)));
  }
  return ZdcStatus::kSuccess;
}

ZdcStatus WriteScanHeader(Output& out, const ZdcFrame& frame, std::span<const int> components,
                          int ss, int se, int ah, int al) {
  ZDC_TRY(out.Marker(0xDA));
  ZDC_TRY(out.Word(static_cast<uint16_t>(6 + 2 * components.size())));
  ZDC_TRY(out.Byte(static_cast<uint8_t>(components.size())));
  for (int index : components) {
    // Component 0 names table 0 for DC and AC, the others table 1. The progressive writer assigns
    // its counts and tables by the same rule, so the two must change together.
    const int table = index == 0 ? 0 : 1;
    ZDC_TRY(out.Byte(static_cast<uint8_t>(frame.components[index].id)));
    ZDC_TRY(out.Byte(static_cast<uint8_t>(table << 4 | table)));
  }
  ZDC_TRY(out.Byte(static_cast<uint8_t>(ss)));
  ZDC_TRY(out.Byte(static_cast<uint8_t>(se)));
  return out.Byte(static_cast<uint8_t>(ah << 4 | al));
}

// Quantised coefficients of every block of the image, transposed, per component.
class BlockSource {
 public:
  BlockSource(const JPEG_PROPERTIES& p, const EncodePlan& plan)
      : properties_(p), plan_(plan), forward_dct_(kit::jpeg::ChosenForwardDct()) {
    // Reads the plan's quantisation tables at construction, so a plan filled in later would have
    // no effect here. The prepared tables are kept by table identifier, not by component.
    for (int i = 0; i < 4; ++i) forward_[i] = kit::jpeg::PrepareForwardQuant(plan.quant[i].data());
  }
  ZdcStatus Prepare() {
    if (properties_.coefficient_source != nullptr) return ZdcStatus::kSuccess;
    return input_.Prepare(properties_, plan_.frame, plan_.conversion);
  }
  // Must run before any block of the MCU row is asked for. From pixels it refills the strips for
  // this row; from the caller's planes it only records the row that Block uses for its address.
  void LoadRow(int row) {
    row_ = row;
    if (properties_.coefficient_source == nullptr) input_.FillRow(row);
  }
  // Whether the blocks come from the caller's pixels, whose strips Layout describes.
  bool FromPixels() const { return properties_.coefficient_source == nullptr; }
  // Block (h, v) of component `c` in MCU 0 of a row, once Prepare has succeeded.
  kit::jpeg::McuBlock Layout(int c, int h, int v) const {
    const ZdcComponent& component = plan_.frame.components[c];
    // The pointers lead into the input's strips and into forward_. They are taken once and reused
    // for every row, so this object must stay where it is and the strips must keep their place
    // while being refilled. With component.h = 2 the step is 16 samples, so block h = 1 of MCU 3
    // starts at sample 3 * 16 + 8 = 56.
    const ptrdiff_t stride = input_.Stride(c);
    kit::jpeg::McuBlock block;
    block.samples = input_.Strip(c) + v * 8 * stride + h * 8;
    block.stride = stride;
    block.step = static_cast<ptrdiff_t>(component.h) * 8;
    block.quant = &forward_[component.quant_id];
    block.component = c;
    return block;
  }
  // Block (bx, by) of the component inside MCU row `row_`; returns its mask of non-zero values.
  uint64_t Block(int c, int bx, int v, int16_t* coefficients) {
    // `bx` counts blocks across the whole component row, while `v` counts only inside the current
    // MCU row.
    const ZdcComponent& component = plan_.frame.components[c];
    const auto& forward = forward_[component.quant_id];
    const ZdcCoefficientPlanes* planes = properties_.coefficient_source;
    if (planes != nullptr) {
      const int16_t* plane = planes->planes[c];
      const ptrdiff_t stride = static_cast<ptrdiff_t>(component.blocks_wide) * 8;
      const int16_t* cell = plane + (static_cast<ptrdiff_t>(row_) * component.v + v) * 8 * stride +
                            static_cast<ptrdiff_t>(bx) * 8;
      // Mode 0 planes already hold quantised coefficients, so they are only transposed, the value
      // at row 0, column 1 going to index 8. In other modes the values are samples: they are moved
      // down by 128 to lie around zero, then transformed and quantised like pixels.
      if (planes->mode == 0) {
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) coefficients[x * 8 + y] = cell[y * stride + x];
        }
        return kit::jpeg::NonZeroMask(coefficients);
      }
      {
        int16_t shifted[64];
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x)
            shifted[y * 8 + x] = static_cast<int16_t>(cell[y * stride + x] - 128);
        }
        return forward_dct_(shifted, 8, forward, coefficients);
      }
    }
    // The strips hold just the current MCU row, so the address uses `v` without row_.
    const int stride = input_.Stride(c);
    return forward_dct_(input_.Strip(c) + static_cast<ptrdiff_t>(v) * 8 * stride + bx * 8, stride,
                        forward, coefficients);
  }

 private:
  const JPEG_PROPERTIES& properties_;
  const EncodePlan& plan_;
  std::array<kit::jpeg::ForwardQuantTable, 4> forward_;
  kit::jpeg::ForwardDctFunction forward_dct_;
  ZdcEncoderInput input_;
  int row_ = 0;
};

ZdcStatus RestartMarker(Output& out, int& number) {
  // The flush completes the last byte, because a marker must start on a byte boundary. It stores
  // without a check, so the caller's earlier Reserve has to cover it. The marker number runs from
  // 0 to 7 and wraps, and the caller resets its DC predictors.
  out.writer.Flush();
  ZDC_TRY(out.Marker(0xD0 + number));
  number = (number + 1) & 7;
  return ZdcStatus::kSuccess;
}

// In interrupt mode every MCU ends a call, the last one too, and the next call writes the end: the
// ROI's right and bottom name the MCU just written, and `column` (already past it) wraps to the
// next row at the row's end.
ZdcStatus StopAfterMcu(JPEG_PROPERTIES& p, int& column, int& row, int mcus_per_row) {
  p.roi.right = column - 1;
  p.roi.bottom = row;
  // The wrap is done here because returning from the writer's loop skips the loop's own step to
  // the next row. With 7 MCUs per row, column 7 in row 0 reports MCU 6 of row 0 and leaves column
  // 0 of row 1 for the next call.
  if (column == mcus_per_row) {
    column = 0;
    ++row;
  }
  return ZdcStatus::kInterruptSuccess;
}

// One DHT segment with every table of the plan, and their encoding tables.
ZdcStatus WriteHuffmanTables(const EncodePlan& plan, Output& out,
                             std::array<kit::jpeg::HuffmanEncodeTable, 4>& dc,
                             std::array<kit::jpeg::HuffmanEncodeTable, 4>& ac, bool write = true) {
  // The length counts itself and, per identifier, two tables of 17 fixed bytes plus their symbols.
  // The two standard pairs have 12 and 162 symbols each, giving 2 + 2 * (34 + 174) = 418.
  int length = 2;
  for (int i = 0; i < plan.huffman_count; ++i) {
    length += 34 + static_cast<int>(plan.dc[i].symbols.size() + plan.ac[i].symbols.size());
  }
  if (write) {
    ZDC_TRY(out.Marker(0xC4));
    ZDC_TRY(out.Word(static_cast<uint16_t>(length)));
  }
  for (int i = 0; i < plan.huffman_count; ++i) {
    if (write) {
      ZDC_TRY(WriteHuffman(out, 0, i, plan.dc[i]));
      ZDC_TRY(WriteHuffman(out, 1, i, plan.ac[i]));
    }
    // The encoding tables are built even when nothing is written, since an entropy-only write
    // codes its blocks with them all the same.
    if (kit::jpeg::BuildEncodeTable(plan.dc[i].counts, plan.dc[i].symbols, dc[i]) !=
            kit::jpeg::Status::kOk ||
        kit::jpeg::BuildEncodeTable(plan.ac[i].counts, plan.ac[i].symbols, ac[i]) !=
            kit::jpeg::Status::kOk) {
      return ZdcStatus::kBadHuffmanTable;
    }
  }
  return ZdcStatus::kSuccess;
}

// The baseline scan, MCU by MCU; in interrupt mode it returns after each MCU and continues on
// the next call.
class BaselineWriter {
 public:
  BaselineWriter(const JPEG_PROPERTIES& p, const EncodePlan& plan, Output& out)
      : properties_(p),
        plan_(plan),
        out_(out),
        source_(p, plan),
        encode_block_(kit::jpeg::ChosenBlockEncoder()) {}

  ZdcStatus Start(bool tables_elsewhere) {
    const ZdcFrame& frame = plan_.frame;
    ZDC_TRY(WriteHuffmanTables(plan_, out_, dc_, ac_, !tables_elsewhere));
    ZDC_TRY(WriteFrameHeader(properties_, plan_, out_));
    std::vector<int> all;
    for (size_t i = 0; i < frame.components.size(); ++i) all.push_back(static_cast<int>(i));
    ZDC_TRY(WriteScanHeader(out_, frame, all, 0, 63, 0, 0));
    int blocks = 0;
    for (const ZdcComponent& c : frame.components) blocks += c.h * c.v;
    // The worst case for one MCU, with 16 bytes over for the flush before a restart marker. Run
    // multiplies it by the number of MCUs coded in one go.
    room_ = static_cast<size_t>(blocks) * kit::jpeg::kMaxBlockBytes + 16;
    for (size_t c = 0; c < frame.components.size(); ++c) {
      tables_[c] = std::min<int>(static_cast<int>(c), 1) % std::max(plan_.huffman_count, 1);
    }
    ZDC_TRY(source_.Prepare());
    // The nesting gives the block order that an interleaved MCU requires: component by component,
    // each from left to right and top to bottom. From the caller's planes layout_ stays empty, and
    // Run takes that as the sign to fetch blocks one at a time.
    if (source_.FromPixels()) {
      for (size_t c = 0; c < frame.components.size(); ++c) {
        const ZdcComponent& component = frame.components[c];
        for (int v = 0; v < component.v; ++v) {
          for (int h = 0; h < component.h; ++h) {
            kit::jpeg::McuBlock block = source_.Layout(static_cast<int>(c), h, v);
            block.dc = &dc_[tables_[c]];
            block.ac = &ac_[tables_[c]];
            layout_.push_back(block);
          }
        }
      }
    }
    return ZdcStatus::kSuccess;
  }

  // 0 when the scan is complete, 1 after an MCU in interrupt mode.
  ZdcStatus Run(JPEG_PROPERTIES& p) {
    const ZdcFrame& frame = plan_.frame;
    const int interval = static_cast<int>(properties_.restart_interval);
    const int total = frame.mcus_per_row * frame.mcu_rows;
    alignas(32) int16_t coefficients[64];
    // The loop has no start values because row_ and column_ carry over between the calls of an
    // interrupted write. loaded_row_ keeps a call that resumes inside a row from loading it again.
    for (; row_ < frame.mcu_rows; ++row_, column_ = 0) {
      if (loaded_row_ != row_) {
        source_.LoadRow(row_);
        loaded_row_ = row_;
      }
      for (; column_ < frame.mcus_per_row;) {
        // From pixels, the MCUs up to the row's end, the interval's end or what the buffer
        // holds are coded in one go; in interrupt mode one at a time.
        int run = 1;
        // With 100 MCUs per row, an interval of 30 and 50 MCUs done, the row leaves 50 but the
        // interval only 30 - 20 = 10, so 10 are coded. Stopping there puts the restart marker in
        // its place. The lower bound of 1 keeps the loop moving when a single MCU needs more than
        // the buffer, which Reserve then enlarges.
        if (!layout_.empty() && p.resume_scan == 0) {
          run = frame.mcus_per_row - column_;
          if (interval > 0) run = std::min(run, interval - done_ % interval);
          run = std::min(run, static_cast<int>(std::max<size_t>(1, out_.Capacity() / room_)));
        }
        ZDC_TRY(out_.Reserve(room_ * static_cast<size_t>(run)));
        if (!layout_.empty()) {
          kit::jpeg::EncodeMcus(out_.writer, layout_, predictors_, column_, run);
        } else {
          for (size_t c = 0; c < frame.components.size(); ++c) {
            const ZdcComponent& component = frame.components[c];
            const int table = tables_[c];
            for (int v = 0; v < component.v; ++v) {
              for (int h = 0; h < component.h; ++h) {
                const uint64_t nonzero =
                    source_.Block(static_cast<int>(c), column_ * component.h + h, v, coefficients);
                encode_block_(out_.writer, coefficients, nonzero, predictors_[c], dc_[table],
                              ac_[table]);
              }
            }
          }
        }
        done_ += run;
        // Restart markers separate intervals; none follows the last one (T.81 B.2.1).
        if (interval > 0 && done_ % interval == 0 && done_ < total) {
          ZDC_TRY(RestartMarker(out_, marker_));
          // A decoder starts DC prediction from zero after each restart marker, so the differences
          // here must do so too.
          predictors_.fill(0);
        }
        column_ += run;
        // After the last MCU this still reports an interruption, with row_ now past the end. The
        // next call skips the loops, flushes, and lets the session write the end of image.
        if (p.resume_scan != 0) return StopAfterMcu(p, column_, row_, frame.mcus_per_row);
      }
    }
    ZDC_TRY(out_.Reserve(16));
    out_.writer.Flush();
    return ZdcStatus::kSuccess;
  }

 private:
  const JPEG_PROPERTIES& properties_;
  const EncodePlan& plan_;
  Output& out_;
  BlockSource source_;
  kit::jpeg::EncodeBlockFunction encode_block_;
  std::array<kit::jpeg::HuffmanEncodeTable, 4> dc_;
  std::array<kit::jpeg::HuffmanEncodeTable, 4> ac_;
  std::array<int32_t, 4> predictors_{};
  std::array<int, 4> tables_{};              // The Huffman tables of each component.
  std::vector<kit::jpeg::McuBlock> layout_;  // The blocks of an MCU, when coded from pixels.
  size_t room_ = 0;
  int row_ = 0;
  int column_ = 0;
  int loaded_row_ = -1;
  // MCUs coded since the scan began, not since the row began, because restart intervals run on
  // across rows.
  int done_ = 0;
  int marker_ = 0;
};

// One scan: indices into the frame's components, the zig-zag band from ss to se, and the bit
// positions of successive approximation. An ah of 0 marks the first pass over a band, which leaves
// out the lowest al bits; otherwise the scan adds bit al.
struct ScriptScan {
  std::vector<int> components;
  int ss, se, ah, al;
};

// Each script must send a band's first pass before its refinements, lower al by one per refinement
// and reach al 0 for every coefficient. For one component, AC starts at al 2 in bands 1-5 and
// 6-63, then 1-63 is refined from 2 to 1 and from 1 to 0. Only DC scans combine components, since
// progressive AC scans may hold just one.
ZdcStatus Script(const JPEG_PROPERTIES& p, std::vector<ScriptScan>& script) {
  using enum ZdcColor;
  const int n = static_cast<int>(p.jpeg_channels);
  const ZdcColor colour = p.jpeg_color;
  if (n == 1) {
    script = {{{0}, 0, 0, 0, 1},  {{0}, 1, 5, 0, 2}, {{0}, 6, 63, 0, 2},
              {{0}, 1, 63, 2, 1}, {{0}, 0, 0, 1, 0}, {{0}, 1, 63, 1, 0}};
  } else if (n == 2) {
    script = {{{0, 1}, 0, 0, 0, 0},
              {{0}, 1, 5, 0, 0},
              {{1}, 1, 5, 0, 0},
              {{0}, 6, 63, 0, 0},
              {{1}, 6, 63, 0, 0}};
  } else if (n == 3 && colour == kYCbCr) {
    script = {{{0, 1, 2}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2},  {{2}, 1, 63, 0, 1},
              {{1}, 1, 63, 0, 1},      {{0}, 6, 63, 0, 2}, {{0}, 1, 63, 2, 1},
              {{0, 1, 2}, 0, 0, 1, 0}, {{2}, 1, 63, 1, 0}, {{1}, 1, 63, 1, 0},
              {{0}, 1, 63, 1, 0}};
  } else if (n == 3) {
    script = {{{0, 1, 2}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 0},  {{1}, 1, 5, 0, 0},  {{2}, 1, 5, 0, 0},
              {{0, 1, 2}, 0, 0, 1, 0}, {{0}, 6, 63, 0, 0}, {{1}, 6, 63, 0, 0}, {{2}, 6, 63, 0, 0}};
  } else if (n == 4 && colour == kYcck) {
    script = {{{0, 1, 2, 3}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2},          {{2}, 1, 63, 0, 1},
              {{1}, 1, 63, 0, 1},         {{3}, 1, 63, 0, 0},         {{0}, 6, 63, 0, 2},
              {{0}, 1, 63, 2, 1},         {{0, 1, 2, 3}, 0, 0, 1, 0}, {{2}, 1, 63, 1, 0},
              {{1}, 1, 63, 1, 0},         {{0}, 1, 63, 1, 0}};
  } else if (n == 4) {
    script = {{{0, 1, 2, 3}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 0},  {{1}, 1, 5, 0, 0},
              {{2}, 1, 5, 0, 0},          {{3}, 1, 5, 0, 0},  {{0, 1, 2, 3}, 0, 0, 1, 0},
              {{0}, 6, 63, 0, 0},         {{1}, 6, 63, 0, 0}, {{2}, 6, 63, 0, 0},
              {{3}, 6, 63, 0, 0}};
  } else {
    return ZdcStatus::kInvalidProperties;
  }
  return ZdcStatus::kSuccess;
}

// The progressive scans: every block's quantised coefficients are taken in first, MCU by MCU
// (in interrupt mode returning after each MCU, as the baseline writer does), then the scans of
// the script are written from them.
class ProgressiveWriter {
 public:
  ProgressiveWriter(const JPEG_PROPERTIES& p, const EncodePlan& plan, Output& out)
      : properties_(p), plan_(plan), out_(out), source_(p, plan) {}

  // The script is chosen before the frame header is written, so an unsupported component count
  // fails first. Storage covers the padded block grid, because interleaved DC scans also visit the
  // padding blocks.
  ZdcStatus Start() {
    ZDC_TRY(Script(properties_, script_));
    ZDC_TRY(WriteFrameHeader(properties_, plan_, out_));
    for (const ZdcComponent& c : plan_.frame.components) {
      blocks_.emplace_back(static_cast<size_t>(c.blocks_wide) * c.blocks_high * 64);
    }
    return source_.Prepare();
  }

  // 0 when the stream is written, 1 after an MCU in interrupt mode.
  ZdcStatus Run(JPEG_PROPERTIES& p) {
    const ZdcFrame& frame = plan_.frame;
    const bool interrupt = p.resume_scan != 0;
    for (; row_ < frame.mcu_rows; ++row_, column_ = 0) {
      if (loaded_row_ != row_) {
        source_.LoadRow(row_);
        loaded_row_ = row_;
      }
      // Without interruption the rest of the row is taken in one go. In interrupt mode the calls
      // only collect coefficients, and the scans are written by the call after the last MCU, once
      // the loop finds no rows left.
      if (!interrupt) {
        for (; column_ < frame.mcus_per_row; ++column_) TakeMcu();
        continue;
      }
      if (column_ < frame.mcus_per_row) {
        TakeMcu();
        ++column_;
        return StopAfterMcu(p, column_, row_, frame.mcus_per_row);
      }
    }
    return WriteScans(properties_, plan_, out_, script_, blocks_);
  }

 private:
  void TakeMcu() {
    for (size_t c = 0; c < plan_.frame.components.size(); ++c) {
      const ZdcComponent& component = plan_.frame.components[c];
      for (int v = 0; v < component.v; ++v) {
        for (int h = 0; h < component.h; ++h) {
          const int bx = column_ * component.h + h;
          // Blocks are stored in raster order over the component, not in MCU order, so that
          // single-component scans can walk them row by row. With 14 blocks per row, block row 3
          // and bx = 3 begin at (3 * 14 + 3) * 64 = 2880.
          const size_t at =
              (static_cast<size_t>(row_ * component.v + v) * component.blocks_wide + bx) * 64;
          source_.Block(static_cast<int>(c), bx, v, blocks_[c].data() + at);
        }
      }
    }
  }

  static ZdcStatus WriteScans(const JPEG_PROPERTIES& p, const EncodePlan& plan, Output& out,
                              const std::vector<ScriptScan>& script,
                              const std::vector<std::vector<int16_t>>& blocks);

  const JPEG_PROPERTIES& properties_;
  const EncodePlan& plan_;
  Output& out_;
  BlockSource source_;
  std::vector<ScriptScan> script_;
  std::vector<std::vector<int16_t>> blocks_;  // Per component, transposed.
  int row_ = 0;
  int column_ = 0;
  int loaded_row_ = -1;
};

ZdcStatus ProgressiveWriter::WriteScans(const JPEG_PROPERTIES& p, const EncodePlan& plan,
                                        Output& out, const std::vector<ScriptScan>& script,
                                        const std::vector<std::vector<int16_t>>& blocks) {
  const ZdcFrame& frame = plan.frame;
  const int interval = static_cast<int>(p.restart_interval);
  for (const ScriptScan& scan : script) {
    const bool single = scan.components.size() == 1;
    const ZdcComponent& first = frame.components[scan.components[0]];
    // A scan of one component covers just the blocks its samples need, without the MCU padding. At
    // width 100 that is 13 blocks per row although 14 are stored, so the address below still
    // multiplies by blocks_wide.
    const int units_wide = single ? (first.width + 7) / 8 : frame.mcus_per_row;
    const int units_high = single ? (first.height + 7) / 8 : frame.mcu_rows;
    const int total = units_wide * units_high;
    // DC refinement sends one plain bit per block and uses no Huffman codes, so such a scan needs
    // neither a counting pass nor a table.
    const bool refine_dc = scan.ss == 0 && scan.ah != 0;
    std::array<std::array<uint32_t, 256>, 2> counts{};
    std::array<kit::jpeg::HuffmanEncodeTable, 2> tables;
    // Runs the scan over every unit, counting symbols or writing them.
    auto run = [&](bool counting) -> ZdcStatus {
      std::vector<kit::jpeg::ProgressiveCoder> coders;
      // Each pass builds new coders and starts its predictors at zero, so the writing pass
      // produces exactly the symbols that were counted. Components after the first share one set
      // of counts, and hence one table.
      for (int index : scan.components) {
        const int table = index == 0 ? 0 : 1;
        coders.emplace_back(&out.writer, counting ? nullptr : &tables[table],
                            counting ? &counts[table] : nullptr, scan.ss, scan.se, scan.ah,
                            scan.al);
      }
      std::array<int32_t, 4> predictors{};
      int marker = 0;
      for (int unit = 0; unit < total; ++unit) {
        const int x = unit % units_wide;
        const int y = unit / units_wide;
        // Ten blocks is the largest MCU the layouts give. The counting pass stores no output and
        // needs no room.
        if (!counting) ZDC_TRY(out.Reserve(kit::jpeg::kMaxBlockBytes * 10 + 2048));
        for (size_t i = 0; i < scan.components.size(); ++i) {
          // `i` is the position in the scan and selects coder and predictor; `c` is the
          // component's index in the frame and selects its blocks.
          const int c = scan.components[i];
          const ZdcComponent& component = frame.components[c];
          const int hs = single ? 1 : component.h;
          const int vs = single ? 1 : component.v;
          for (int v = 0; v < vs; ++v) {
            for (int h = 0; h < hs; ++h) {
              const int bx = single ? x : x * component.h + h;
              const int by = single ? y : y * component.v + v;
              const int16_t* block =
                  blocks[c].data() + (static_cast<size_t>(by) * component.blocks_wide + bx) * 64;
              kit::jpeg::ProgressiveCoder& coder = coders[i];
              if (scan.ss == 0) {
                if (scan.ah == 0) {
                  coder.DcFirst(block, predictors[i]);
                } else {
                  coder.DcRefine(block);
                }
              } else if (scan.ah == 0) {
                coder.AcFirst(block);
              } else {
                coder.AcRefine(block);
              }
            }
          }
        }
        const int done = unit + 1;
        if (interval > 0 && done % interval == 0 && done < total) {
          // A run of empty blocks held back by a coder may not cross a restart marker, so it is
          // ended first. The counting pass does the same, otherwise the symbol that ends the run
          // could be missing from the table.
          for (auto& coder : coders) coder.Finish();
          predictors.fill(0);
          if (!counting) {
            ZDC_TRY(out.Reserve(4096));
            ZDC_TRY(RestartMarker(out, marker));
          }
        }
      }
      for (auto& coder : coders) coder.Finish();
      if (!counting) {
        ZDC_TRY(out.Reserve(4096));
        out.writer.Flush();
      }
      return ZdcStatus::kSuccess;
    };
    if (!refine_dc) {
      ZDC_TRY(run(true));
      const bool dc = scan.ss == 0;
      for (int table = 0; table < 2; ++table) {
        bool used = false;
        // A table that none of the scan's components uses has no counts and is left out.
        for (int index : scan.components) used |= (index == 0 ? 0 : 1) == table;
        if (!used) continue;
        std::array<uint8_t, 16> lengths{};
        std::array<uint8_t, 256> symbols{};
        const int count = kit::jpeg::BuildOptimalTable(counts[table], lengths, symbols);
        if (kit::jpeg::BuildEncodeTable(lengths, std::span<const uint8_t>(symbols.data(), count),
                                        tables[table]) != kit::jpeg::Status::kOk) {
          return ZdcStatus::kBadHuffmanTable;
        }
        ZDC_TRY(out.Marker(0xC4));
        // The length is 2 for itself, 1 for class and identifier, 16 for the counts, then one byte
        // per symbol. The segment replaces the table an earlier scan defined under the same class
        // and identifier, so it must come before this scan's data.
        ZDC_TRY(out.Word(static_cast<uint16_t>(19 + count)));
        ZDC_TRY(out.Byte(static_cast<uint8_t>((dc ? 0 : 0x10) | table)));
        ZDC_TRY(out.Bytes(lengths));
        ZDC_TRY(out.Bytes(std::span<const uint8_t>(symbols.data(), count)));
      }
    }
    ZDC_TRY(WriteScanHeader(out, frame, scan.components, scan.ss, scan.se, scan.ah, scan.al));
    ZDC_TRY(run(false));
  }
  return ZdcStatus::kSuccess;
}

// One write from its header to its end of image; kept in the codec state between the calls of
// an interrupted write.
class WriteSession final : public ZdcEncodeSession {
 public:
  // out_ is declared before owned_, so it takes the raw pointer while `owned` still holds the
  // sink. With the two members swapped, `owned` would already be empty and the output would fall
  // back to `sink`.
  WriteSession(JPEG_PROPERTIES& properties, ZdcByteSink* sink, std::unique_ptr<ZdcByteSink> owned,
               bool memory)
      : out_(properties, owned ? owned.get() : sink, memory), owned_(std::move(owned)) {}

  // Types 10 and 11 write only the header and tables, 12 and 13 leave out what such a write
  // supplied, and the rest write both. The output and the writers keep a reference to
  // `properties`, so an interrupted write needs the same record, alive at the same address, until
  // it ends.
  ZdcStatus Begin(JPEG_PROPERTIES& properties, int type) {
    ZDC_TRY(Plan(properties, plan_));
    const bool tables_elsewhere = type == 12 || type == 13;
    ZDC_TRY(WriteHeader(properties, plan_, out_, tables_elsewhere));
    // No writer is created on this path, so Continue adds just the end of image. The local
    // encoding tables are discarded; building them still rejects a table that cannot be used.
    if (type == 10 || type == 11) {
      // The progressive writer emits its own tables, scan by scan.
      if (properties.progressive != 0) return ZdcStatus::kSuccess;
      std::array<kit::jpeg::HuffmanEncodeTable, 4> dc;
      std::array<kit::jpeg::HuffmanEncodeTable, 4> ac;
      return WriteHuffmanTables(plan_, out_, dc, ac);
    }
    if (properties.progressive != 0) {
      progressive_ = std::make_unique<ProgressiveWriter>(properties, plan_, out_);
      return progressive_->Start();
    }
    baseline_ = std::make_unique<BaselineWriter>(properties, plan_, out_);
    return baseline_->Start(tables_elsewhere);
  }

  ZdcStatus Continue(JPEG_PROPERTIES& properties) {
    if (baseline_ || progressive_) {
      const ZdcStatus status =
          baseline_ ? baseline_->Run(properties) : progressive_->Run(properties);
      if (status == ZdcStatus::kInterruptSuccess) {
        // Hands the finished bytes over after every MCU, so the caller can see how far the stream
        // has come. Bits that do not yet fill a byte stay in the bit writer for the next call.
        ZDC_TRY(out_.Drain());
        properties.jpeg_buffer_size = static_cast<uint32_t>(out_.Written());
      }
      if (status != ZdcStatus::kSuccess) return status;
    }
    ZDC_TRY(out_.Marker(0xD9));
    ZDC_TRY(out_.Drain());
    properties.jpeg_buffer_size = static_cast<uint32_t>(out_.Written());
    // Only a sink owned by the session is closed here, after the last drain; the caller's own sink
    // stays open. A failing close is an error because the end of the data may not have been
    // stored.
    if (owned_ && !owned_->Close()) return ZdcStatus::kErrorCloseFile;
    return ZdcStatus::kSuccess;
  }

  const ZdcFrame& Frame() const override { return plan_.frame; }

 private:
  // The writers hold references to plan_ and out_, and out_ may point to the sink in owned_.
  // Declaring the writers last has them destroyed first.
  EncodePlan plan_;
  Output out_;
  std::unique_ptr<ZdcByteSink> owned_;
  std::unique_ptr<BaselineWriter> baseline_;
  std::unique_ptr<ProgressiveWriter> progressive_;
};

}  // namespace

ZdcStatus zdcEncode(JPEG_PROPERTIES& properties, ZdcCodecState& state,
                    std::unique_ptr<ZdcByteSink> owned, ZdcByteSink* sink, bool memory) {
  ZdcStatus status;
  // A session left in the state means an interrupted write goes on, and `owned`, `sink` and
  // `memory` of this call are not used. The cast is unchecked, so the state must hold a session
  // made by this function.
  if (state.session) {
    status = static_cast<WriteSession&>(*state.session).Continue(properties);
  } else {
    auto session = std::make_unique<WriteSession>(properties, sink, std::move(owned), memory);
    status = session->Begin(properties, static_cast<int>(state.io_type));
    if (status == ZdcStatus::kSuccess) status = session->Continue(properties);
    // Stored whatever the status, because the interrupt branch below reads the frame from it.
    // After a failed Begin it is dropped again at the end.
    state.session = std::move(session);
  }
  if (status == ZdcStatus::kInterruptSuccess) {
    // The MCU reached, as pixels: its right and bottom edges. The next call goes on to the end
    // unless the caller sets the flag again.
    const ZdcFrame& frame = state.session->Frame();
    // MCU 6 with max_h 2 ends at pixel (6 + 1) * 16 = 112, which is cut to the width if the image
    // is 100 pixels wide.
    properties.roi.right = std::min((properties.roi.right + 1) * 8 * frame.max_h, frame.width);
    properties.roi.bottom = std::min((properties.roi.bottom + 1) * 8 * frame.max_v, frame.height);
    properties.resume_scan = 0;
    return status;
  }
  // Success and failure both end the session, so the next call begins a new stream.
  state.session.reset();
  return status;
}
