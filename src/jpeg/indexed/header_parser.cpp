/*
 * Walks the marker segments of a header buffer and fills the caller's frame from them. Parse cuts
 * out a segment's payload, hands it to the reader for its marker and stops at the first SOS. The
 * readers share only the frame, and order matters: the frame header and the Huffman tables that a
 * scan names must precede SOS, while the quantisation tables are checked after it. A failure
 * throws at once and can leave the frame half filled, so the caller must then discard it.
 */
#include "jpeg/indexed/header_parser.h"

#include <algorithm>

#include "foundation/byte_cursor.h"
#include "image/image_exception.h"
#include "kit/jpeg/tables.h"

namespace {

// T.81 Table B.1.
constexpr uint8_t kSof0 = 0xC0;
constexpr uint8_t kDht = 0xC4;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kDqt = 0xDB;
constexpr uint8_t kDri = 0xDD;
constexpr uint8_t kTem = 0x01;

// Markers without a length word: the two bytes after them must not be taken for one. EOI has none
// either, but Parse ends on it by itself.
bool IsStandalone(uint8_t code) {
  return code == kTem || code == kSoi || (code >= 0xD0 && code <= 0xD7);
}

void HeaderTooShort(const std::string&) { qvxThrowJpegError("reached end of header"); }

qvxByteCursor Cursor(std::span<const uint8_t> bytes) {
  return qvxByteCursor(bytes, qvxByteOrder::kBig, HeaderTooShort);
}

// The segment readers' fields, each checked against the end of its segment.
uint8_t ReadByte(qvxByteCursor& cursor) {
  if (cursor.AtEnd()) qvxThrowJpegError("reached end of header while reading byte");
  return cursor.ReadU8();
}

uint16_t ReadWord(qvxByteCursor& cursor) {
  if (cursor.Remaining() < 2) qvxThrowJpegError("reached end of header while reading word");
  return cursor.ReadU16();
}

// Four tables of 1 + 16 + 256 bytes.
constexpr size_t kMaxHuffmanSegment = 1092;

// Rounds up, so that a partly covered last MCU counts: 1001 pixels in MCUs of 16 give (1001 + 15)
// / 16 = 63.
uint32_t CeilDiv(uint32_t value, uint32_t divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

void qvxThrowJpegError(const char* text) {
  throw qvxImageException(qvxImageErrorCode::kJpeg, text);
}

void qvxJpegHeaderParser::Parse() {
  if (header_.size() < 3 || header_[0] != 0xFF || header_[1] != kSoi || header_[2] != 0xFF) {
    qvxThrowJpegError("does not appear to be a JPEG image");
  }
  qvxByteCursor cursor = Cursor(header_);
  cursor.Skip(2);
  while (!cursor.AtEnd()) {
    // Bytes between segments are not allowed by T.81 B.1.1.2; like other decoders we pass over
    // them to the next marker.
    if (cursor.ReadU8() != 0xFF) continue;
    while (!cursor.AtEnd() && cursor.PeekU8() == 0xFF) cursor.Skip(1);  // Fill bytes.
    if (cursor.AtEnd()) break;
    const uint8_t code = cursor.ReadU8();
    if (code == 0x00 || IsStandalone(code)) continue;
    if (code == kEoi) break;
    if (cursor.Remaining() < 2) qvxThrowJpegError("no tag length");
    const uint16_t length = cursor.ReadU16();
    // The length counts its own two bytes, so 2 means an empty payload. Testing for less first
    // keeps length - 2u from wrapping round.
    if (length < 2 || length - 2u > cursor.Remaining()) {
      qvxThrowJpegError("header too short for tag length");
    }
    // This moves the cursor to the segment's end, so a reader that leaves payload bytes unread
    // cannot upset the walk.
    const std::span<const uint8_t> payload = cursor.ReadBytes(length - 2u);
    switch (code) {
      case kSof0:
        ReadFrameHeader(payload);
        break;
      case kDht:
        ReadHuffmanTables(payload);
        break;
      case kDqt:
        ReadQuantisationTables(payload);
        break;
      case kDri:
        ReadRestartInterval(payload);
        break;
      case kSos:
        ReadScanHeader(payload);
        // The cursor already stands behind the SOS payload and header_ starts at SOI, so this is
        // the stream offset of the first entropy-coded byte.
        frame_.scan_data_offset = static_cast<uint32_t>(cursor.Position());
        CheckComplete();
        return;
      default:
        break;  // APPn, COM and the rest: not needed here.
    }
  }
  if (!frame_seen_ || frame_.mcus_per_row == 0 || frame_.mcu_rows == 0) {
    qvxThrowJpegError("invalid dimensions or missing frame segment");
  }
  qvxThrowJpegError("missing scan header");
}

// Reads height before width, as SOF0 stores them, and derives the MCU grid from the largest
// sampling factors. A 0 keeps the value that the caller put in the frame and fails only if that is
// 0 too.
void qvxJpegHeaderParser::ReadFrameHeader(std::span<const uint8_t> payload) {
  if (payload.empty()) qvxThrowJpegError("invalid SOF");
  qvxByteCursor cursor = Cursor(payload);
  if (ReadByte(cursor) != 8) qvxThrowJpegError("only 8 bits per channel JPEGs supported");
  const uint16_t height = ReadWord(cursor);
  const uint16_t width = ReadWord(cursor);
  if (height != 0) frame_.height = height;
  if (width != 0) frame_.width = width;
  if (frame_.width == 0 || frame_.height == 0) qvxThrowJpegError("invalid size");
  const uint8_t count = ReadByte(cursor);
  if (count != 1 && count != 3) qvxThrowJpegError("only single or three channel JPEGs supported");
  // A second SOF0 replaces the components instead of adding to them.
  frame_.components.clear();
  uint8_t max_h = 1;
  uint8_t max_v = 1;
  for (int i = 0; i < count; ++i) {
    qvxJpegComponent component;
    component.id = ReadByte(cursor);
    const uint8_t sampling = ReadByte(cursor);
    component.quant_table = ReadByte(cursor);
    // Bounded here because CheckComplete uses it as an index without a test.
    if (component.quant_table > 3) qvxThrowJpegError("invalid quantisation table");
    component.horizontal = sampling >> 4;
    component.vertical = sampling & 15;
    if (component.horizontal < 1 || component.horizontal > 2 || component.vertical < 1 ||
        component.vertical > 2) {
      qvxThrowJpegError("invalid sub-sampling");
    }
    // A scan of one component has MCUs of one block whatever its factors (T.81 A.2.2).
    if (count == 1) component.horizontal = component.vertical = 1;
    max_h = std::max(max_h, component.horizontal);
    max_v = std::max(max_v, component.vertical);
    frame_.components.push_back(component);
  }
  // With luma factors of 2 by 2 an MCU is 16 by 16 pixels, and a frame of 1001 by 500 has 63 by 32
  // MCUs, partial ones at the edges included.
  frame_.mcu_width = 8u * max_h;
  frame_.mcu_height = 8u * max_v;
  frame_.mcus_per_row = CeilDiv(frame_.width, frame_.mcu_width);
  frame_.mcu_rows = CeilDiv(frame_.height, frame_.mcu_height);
  frame_seen_ = true;
}

// A segment may hold several tables back to back, so the loop runs to the payload's end. A table
// number seen again overwrites the earlier table.
void qvxJpegHeaderParser::ReadHuffmanTables(std::span<const uint8_t> payload) {
  if (payload.size() > kMaxHuffmanSegment) qvxThrowJpegError("Huffman table length");
  qvxByteCursor cursor = Cursor(payload);
  while (!cursor.AtEnd()) {
    const uint8_t kind = ReadByte(cursor);
    const int table_class = kind >> 4;
    const int number = kind & 15;
    if (table_class > 1) qvxThrowJpegError("invalid Huffman table type");
    if (number > 3) qvxThrowJpegError("invalid Huffman table ident");
    if (cursor.Remaining() < 16) qvxThrowJpegError("DHT end while reading bits");
    std::array<uint8_t, 16> counts;
    cursor.ReadInto(counts);
    // The counts tell how many symbols follow: a sum of 12 makes a table of 1 + 16 + 12 = 29
    // bytes.
    int sum = 0;
    for (uint8_t c : counts) sum += c;
    if (sum > 255) qvxThrowJpegError("Huffman table sum > 255");
    if (cursor.Remaining() < static_cast<size_t>(sum)) {
      qvxThrowJpegError("DHT end while reading values");
    }
    const std::span<const uint8_t> symbols = cursor.ReadBytes(sum);
    auto& table = table_class == 0 ? frame_.dc_tables[number] : frame_.ac_tables[number];
    if (kit::jpeg::BuildDecodeTable(counts, symbols, table_class == 1, table) !=
        kit::jpeg::Status::kOk) {
      qvxThrowJpegError("bad Huffman table");
    }
  }
}

void qvxJpegHeaderParser::ReadQuantisationTables(std::span<const uint8_t> payload) {
  if (payload.size() < 65 || payload.size() > 516) qvxThrowJpegError("quantisation table length");
  qvxByteCursor cursor = Cursor(payload);
  while (!cursor.AtEnd()) {
    const uint8_t kind = ReadByte(cursor);
    const int number = kind & 15;
    if (number > 3) qvxThrowJpegError("invalid quantisation table ident");
    if ((kind >> 4) != 0) qvxThrowJpegError("16-bit quantisation tables are unsupported");
    if (cursor.Remaining() < 64) qvxThrowJpegError("DQT end while reading values");
    qvxJpegQuantTable& table = frame_.quant_tables[number];
    for (int k = 0; k < 64; ++k) {
      // One pass fills both orders: zig-zag for writing a DQT again, transposed for the block
      // decoder.
      table.zigzag[k] = ReadByte(cursor);
      table.transposed[kit::jpeg::kZigZagTransposed[k]] = table.zigzag[k];
    }
    // A zero step would make every coefficient 0; T.81 B.2.4.1 forbids it.
    if (std::find(table.zigzag.begin(), table.zigzag.end(), 0) != table.zigzag.end()) {
      qvxThrowJpegError("bad quantisation table");
    }
    table.defined = true;
  }
}

// The payload is 2 bytes, or 4 with the length word, which the error text counts. An interval of 0
// means a scan without restart markers.
void qvxJpegHeaderParser::ReadRestartInterval(std::span<const uint8_t> payload) {
  if (payload.size() != 2) qvxThrowJpegError("DRI must be 4 bytes");
  qvxByteCursor cursor = Cursor(payload);
  frame_.restart_interval = ReadWord(cursor);
}

// Gives each frame component its Huffman tables. They are matched by position, so the frame must
// be known first, and the selector is read just to step over it.
void qvxJpegHeaderParser::ReadScanHeader(std::span<const uint8_t> payload) {
  if (payload.empty()) qvxThrowJpegError("invalid SOS");
  if (!frame_seen_) qvxThrowJpegError("invalid dimensions or missing frame segment");
  qvxByteCursor cursor = Cursor(payload);
  const uint8_t count = ReadByte(cursor);
  // Scan components follow the frame's order (T.81 B.2.3); the region decoder reads one
  // interleaved scan of all of them.
  if (count != frame_.components.size()) {
    qvxThrowJpegError("scan does not hold every component of the frame");
  }
  for (qvxJpegComponent& component : frame_.components) {
    ReadByte(cursor);  // The selector.
    const uint8_t tables = ReadByte(cursor);
    component.dc_table = tables >> 4;
    component.ac_table = tables & 15;
    if (component.dc_table > 3 || component.ac_table > 3) {
      qvxThrowJpegError("invalid quantisation table specified");
    }
    // DHT segments may stand anywhere before SOS, so a missing table can only be noticed here.
    if (!frame_.dc_tables[component.dc_table].defined ||
        !frame_.ac_tables[component.ac_table].defined) {
      qvxThrowJpegError("missing Huffman table");
    }
  }
  const uint8_t start = ReadByte(cursor);
  const uint8_t end = ReadByte(cursor);
  const uint8_t approximation = ReadByte(cursor);
  // A baseline scan codes all 64 coefficients at full precision: 0 to 63, approximation 0.
  if (start != 0 || end != 63 || approximation != 0) {
    qvxThrowJpegError("invalid spectral selection for a baseline scan");
  }
}

// Runs after the scan header, since a DQT may follow SOF0 and cannot be demanded there. Tables
// that no component names may stay undefined.
void qvxJpegHeaderParser::CheckComplete() const {
  for (const qvxJpegComponent& component : frame_.components) {
    if (!frame_.quant_tables[component.quant_table].defined) {
      qvxThrowJpegError("missing quantisation table");
    }
  }
}
