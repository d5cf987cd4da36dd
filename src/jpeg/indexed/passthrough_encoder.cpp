/*
 * Collects coefficient blocks as Huffman-coded bits in a growing buffer and wraps them in a newly
 * written JPEG header. After construction, EncodeBlock is called once per block, in the
 * interleaved MCU order that the header's sampling factors declare; Finish then joins header, data
 * and EOI. The scan is written without restart intervals, so the DC predictors start at 0 and are
 * not reset in between.
 */
#include "jpeg/indexed/passthrough_encoder.h"

#include <cstring>
#include <string_view>
#include <tuple>

#include "jpeg/indexed/block_decoder.h"
#include "jpeg/indexed/header_parser.h"
#include "kit/jpeg/block_encoder.h"
#include "kit/jpeg/tables.h"

namespace {

constexpr uint32_t kInitialSize = 65536;
constexpr std::string_view kComment = "Kestravia JPEG Library, version [2.0.18.50]";
// SOI, APP0 (JFIF 1.01, aspect 1:1, no thumbnail) and COM.
constexpr uint8_t kJfif[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                             0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};

// Appends big-endian fields to a raw buffer. It keeps no bound, so WriteHeader must compute the
// full size first.
class HeaderWriter {
 public:
  explicit HeaderWriter(uint8_t* out) : out_(out) {}
  void Byte(uint8_t value) { out_[size_++] = value; }
  void Word(uint32_t value) {
    Byte(static_cast<uint8_t>(value >> 8));
    Byte(static_cast<uint8_t>(value));
  }
  void Bytes(const void* data, size_t count) {
    std::memcpy(out_ + size_, data, count);
    size_ += count;
  }
  void Table(uint8_t kind, const kit::jpeg::StandardHuffmanTable& table) {
    Byte(kind);
    Bytes(table.counts.data(), table.counts.size());
    Bytes(table.symbols, table.symbol_count);
  }
  size_t Size() const { return size_; }

 private:
  uint8_t* out_;
  size_t size_ = 0;
};

void Build(const kit::jpeg::StandardHuffmanTable& table, kit::jpeg::HuffmanEncodeTable& out) {
  std::ignore = kit::jpeg::BuildEncodeTable(
      table.counts, std::span<const uint8_t>(table.symbols, table.symbol_count), out);
}

int DefinedTables(const qvxJpegFrameInfo& frame) {
  int count = 0;
  for (const qvxJpegQuantTable& table : frame.quant_tables) count += table.defined ? 1 : 0;
  return count;
}

}  // namespace

// Grey is a known layout but is turned down, because WriteHeader always writes three components.
bool qvxPassthroughEncoder::CanDescribe(const qvxJpegFrameInfo& frame) {
  const std::optional<qvxJpegLayout> layout = qvxFindJpegLayout(frame);
  return layout && *layout != qvxJpegLayout::kGrey;
}

// The frame is held by reference and must outlive the encoder. EncodeBlock depends on the order in
// which tables_ is filled here.
qvxPassthroughEncoder::qvxPassthroughEncoder(const qvxJpegFrameInfo& frame)
    : frame_(frame), output_(kInitialSize, "Huffman encoder buffer") {
  Build(kit::jpeg::kLuminanceDc, tables_[0]);
  Build(kit::jpeg::kLuminanceAc, tables_[1]);
  Build(kit::jpeg::kChrominanceDc, tables_[2]);
  Build(kit::jpeg::kChrominanceAc, tables_[3]);
  writer_.next = output_.GetPointer().Get();
}

// Runs ahead of each block and of the final flush. The write position is carried over Resize as an
// offset, because the buffer may move.
void qvxPassthroughEncoder::Reserve() {
  uint8_t* start = output_.GetPointer().Get();
  const uint64_t used = static_cast<uint64_t>(writer_.next - start);
  // Room for the worst case of one block, stuffing included (bit_writer.h derives it).
  if (output_.GetSize() - used >= kit::jpeg::kMaxBlockBytes) return;
  const uint64_t grown = std::max<uint64_t>(uint64_t{output_.GetSize()} * 2, used + 4096);
  output_.Resize(grown);
  writer_.next = output_.GetPointer().Get() + used;
}

void qvxPassthroughEncoder::EncodeBlock(int component, const int16_t* coefficients) {
  Reserve();
  // Luma uses tables 0 and 1, both chroma components 2 and 3; the DC predictor is separate for
  // each component.
  const int t = component == 0 ? 0 : 2;
  kit::jpeg::EncodeBlock(writer_, coefficients, predictors_[component], tables_[t], tables_[t + 1]);
}

qvxBuffer qvxPassthroughEncoder::Finish(qvxSize size) {
  Reserve();
  // Bits still held in the writer must go out before the data size is taken.
  writer_.Flush();
  const uint32_t data_size = static_cast<uint32_t>(writer_.next - output_.GetPointer().Get());
  qvxBuffer stream = WriteHeader(size, data_size);
  const uint32_t header_size = stream.GetSize() - data_size - 2;
  uint8_t* out = stream.GetPointer().Get() + header_size;
  std::memcpy(out, output_.GetPointer().Get(), data_size);
  out[data_size] = 0xFF;
  out[data_size + 1] = 0xD9;  // EOI
  return stream;
}

qvxBuffer qvxPassthroughEncoder::WriteHeader(qvxSize size, uint32_t data_size) const {
  const int tables = DefinedTables(frame_);
  // The fixed part is SOI and APP0 20, COM 48, DHT 420, SOF0 19 and SOS 14, together 521; each DQT
  // adds 2 + 67 = 69. A change to any segment, the comment text included, must be matched here, or
  // the data would not follow the header directly.
  const uint64_t header_size = 521 + 69 * static_cast<uint64_t>(tables);
  qvxBuffer stream(header_size + data_size + 2, "Passthrough JPEG Buffer");
  HeaderWriter header(stream.GetPointer().Get());
  header.Bytes(kJfif, sizeof kJfif);
  header.Word(0xFFFE);
  header.Word(kComment.size() + 3);
  header.Bytes(kComment.data(), kComment.size());
  header.Byte(0);
  for (int number = 0; number < 4; ++number) {
    const qvxJpegQuantTable& table = frame_.quant_tables[number];
    if (!table.defined) continue;
    header.Word(0xFFDB);
    header.Word(67);
    header.Byte(static_cast<uint8_t>(number));
    for (int16_t value : table.zigzag) header.Byte(static_cast<uint8_t>(value));
  }
  header.Word(0xFFC4);
  // 418 = 2 + 4 * 17 + 2 * (12 + 162): the length word, then kind and counts of four tables, then
  // their symbols.
  header.Word(0x01A2);
  header.Table(0x00, kit::jpeg::kLuminanceDc);
  header.Table(0x10, kit::jpeg::kLuminanceAc);
  header.Table(0x01, kit::jpeg::kChrominanceDc);
  header.Table(0x11, kit::jpeg::kChrominanceAc);
  header.Word(0xFFC0);
  header.Word(17);
  header.Byte(8);
  header.Word(static_cast<uint32_t>(size.height));
  header.Word(static_cast<uint32_t>(size.width));
  header.Byte(3);
  for (int c = 0; c < 3; ++c) {
    const qvxJpegComponent& component = frame_.components[c];
    // Ids are renumbered 1 to 3 to match the selectors in kScan; the source's own are dropped.
    header.Byte(static_cast<uint8_t>(c + 1));
    header.Byte(static_cast<uint8_t>(component.horizontal << 4 | component.vertical));
    header.Byte(component.quant_table);  // The source's own assignment.
  }
  // Component 1 names DC and AC table 0, components 2 and 3 table 1, just as EncodeBlock coded
  // them.
  constexpr uint8_t kScan[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                               0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
  header.Bytes(kScan, sizeof kScan);
  return stream;
}
