/*
 * Feeds the header parser small streams put together byte by byte and checks the frame description
 * it fills in or the error it raises. The helpers each build one marker segment, and Join strings
 * them together in the order the parser will meet them. They agree with one another: components
 * are numbered from 1 in both frame and scan, and all use table number 0.
 */
#include "jpeg/indexed/header_parser.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/error_matchers.h"
#include "kit/jpeg/tables.h"
#include "support/picture.h"

namespace {

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The length field counts its own two bytes but not the marker: a payload of 65 bytes gives 67,
// written as 0x00 0x43.
Bytes Segment(uint8_t code, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  return Join(
      {{0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)}, payload});
}

const Bytes kSoi = {0xFF, 0xD8};

// One byte of precision (high half) and table number (low half), then 64 entries of 1. With kind
// 0x10 the entries stay single bytes, so that case relies on the precision being refused.
Bytes Quantisation(uint8_t kind) {
  Bytes payload(65, 1);
  payload[0] = kind;
  return Segment(0xDB, payload);
}

// Each sampling byte holds the horizontal factor in its high half and the vertical one in its low
// half, so 0x22 is two by two. The final 0 of each component picks quantisation table 0.
Bytes Frame(uint16_t height, uint16_t width, std::initializer_list<uint8_t> samplings) {
  Bytes payload = {8,
                   static_cast<uint8_t>(height >> 8),
                   static_cast<uint8_t>(height),
                   static_cast<uint8_t>(width >> 8),
                   static_cast<uint8_t>(width),
                   static_cast<uint8_t>(samplings.size())};
  uint8_t id = 1;
  for (const uint8_t sampling : samplings) payload.insert(payload.end(), {id++, sampling, 0});
  return Segment(0xC0, payload);
}

// The high half of kind is the class, 0 for DC and 1 for AC, and the low half the table number.
// The code counts per length come before the symbols, as DHT lays them out.
Bytes HuffmanPayload(uint8_t kind, const kit::jpeg::StandardHuffmanTable& table) {
  Bytes payload = {kind};
  payload.insert(payload.end(), table.counts.begin(), table.counts.end());
  payload.insert(payload.end(), table.symbols, table.symbols + table.symbol_count);
  return payload;
}

Bytes Huffman() {
  return Segment(0xC4, Join({HuffmanPayload(0x00, kit::jpeg::kLuminanceDc),
                             HuffmanPayload(0x10, kit::jpeg::kLuminanceAc)}));
}

Bytes Scan(int components) {
  Bytes payload = {static_cast<uint8_t>(components)};
  for (int i = 0; i < components; ++i) payload.insert(payload.end(), {uint8_t(i + 1), 0x00});
  // A baseline scan covers all coefficients, 0 to 63, without successive approximation.
  payload.insert(payload.end(), {0, 63, 0});
  return Segment(0xDA, payload);
}

// A grey 16 x 8 stream's header with the given segments between its tables and its scan.
Bytes Grey(const Bytes& extra = {}) {
  return Join({kSoi, Quantisation(0), Frame(8, 16, {0x11}), Huffman(), extra, Scan(1)});
}

qvxJpegFrameInfo Parse(const Bytes& header) {
  // The parser writes into the frame it is given, so a caller can also set fields beforehand, as
  // the height is below.
  qvxJpegFrameInfo frame;
  qvxJpegHeaderParser(frame, header).Parse();
  return frame;
}

struct Refusal {
  const char* name;
  Bytes header;
  const char* text;
};

TEST(JpegHeaderParser, RefusesWhatABaselineStreamCannotHold) {
  Bytes many_tables;
  // Each table takes 1 + 16 + 162 = 179 bytes. Seven make 1253, above the 4 * (1 + 16 + 256) =
  // 1092 that four tables of full size can take; six would make 1074 and stay below.
  for (uint8_t kind : {0x10, 0x11, 0x12, 0x13, 0x00, 0x01, 0x02}) {
    const Bytes table = HuffmanPayload(kind, kit::jpeg::kLuminanceAc);
    many_tables.insert(many_tables.end(), table.begin(), table.end());
  }
  // Ends after the first of the two width bytes.
  const Bytes short_frame = Segment(0xC0, {8, 0, 8, 0});
  const Bytes short_scan = Segment(0xDA, {1, 1, 0x00, 0});
  // Several headers stop right after the offending segment, so the error must come from that
  // segment and not from something missing later. The last entry has a progressive frame, which
  // does not count as the frame segment and leaves the dimensions unset.
  const Refusal refusals[] = {
      {"two bytes", kSoi, "does not appear to be a JPEG image"},
      {"twelve-bit samples", Join({kSoi, Segment(0xC0, {12, 0, 8, 0, 8, 1, 1, 0x11, 0}), Scan(1)}),
       "only 8 bits per channel JPEGs supported"},
      {"frame cut inside its width", Join({kSoi, short_frame}),
       "reached end of header while reading word"},
      {"scan cut before its spectral selection",
       Join({kSoi, Quantisation(0), Frame(8, 16, {0x11}), Huffman(), short_scan}),
       "reached end of header while reading byte"},
      {"two components", Join({kSoi, Frame(8, 8, {0x11, 0x11})}),
       "only single or three channel JPEGs supported"},
      {"factor 3", Join({kSoi, Frame(8, 8, {0x31, 0x11, 0x11})}), "invalid sub-sampling"},
      {"DRI of five bytes", Grey(Segment(0xDD, {0, 4, 0})), "DRI must be 4 bytes"},
      {"DHT beyond four whole tables", Grey(Segment(0xC4, many_tables)), "Huffman table length"},
      {"16-bit quantisation table", Grey(Quantisation(0x10)),
       "16-bit quantisation tables are unsupported"},
      {"progressive frame only",
       Join({kSoi, Quantisation(0), Segment(0xC2, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}), Huffman()}),
       "invalid dimensions or missing frame segment"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_QVX_ERROR(Parse(refusal.header), 1025, refusal.text);
  }
}

TEST(JpegHeaderParser, ReadsTheFrameTablesAndScanStart) {
  const Bytes header =
      Join({kSoi, Frame(0, 40, {0x22, 0x11, 0x11}), Quantisation(0), Segment(0xDD, {0, 5}),
            Segment(0xC4, Join({HuffmanPayload(0x00, kit::jpeg::kLuminanceDc),
                                HuffmanPayload(0x10, kit::jpeg::kLuminanceAc)})),
            Scan(3)});
  qvxJpegFrameInfo frame;
  frame.height = 24;  // Kept where SOF0 gives 0.
  qvxJpegHeaderParser(frame, header).Parse();
  EXPECT_EQ(frame.width, 40u);
  EXPECT_EQ(frame.height, 24u);
  EXPECT_EQ(frame.mcu_width, 16u);
  EXPECT_EQ(frame.mcu_height, 16u);
  // Partial MCUs count as whole ones: 40 / 16 = 2.5 becomes 3, and 24 / 16 = 1.5 becomes 2 rows.
  EXPECT_EQ(frame.mcus_per_row, 3u);
  EXPECT_EQ(frame.mcu_rows, 2u);
  EXPECT_EQ(frame.restart_interval, 5u);
  // The header ends with its scan segment, so the entropy-coded data would start just past its
  // last byte.
  EXPECT_EQ(frame.scan_data_offset, header.size());
  // The quantisation table defined after the frame is the one its components use.
  EXPECT_TRUE(frame.quant_tables[frame.components[0].quant_table].defined);
}

// Were the APP1 body searched for markers, its bytes would look like a frame with 12-bit samples
// and the parse would be refused.
TEST(JpegHeaderParser, StepsOverSegmentBodiesAndFillBytes) {
  // An APP1 whose body holds the bytes of a frame header, and fill bytes before the frame marker.
  const Bytes app = Segment(0xE1, {0xFF, 0xC0, 0x00, 0x04, 0x0C, 0x00});
  Bytes filled = Grey();
  const Bytes frame = Frame(8, 16, {0x11});
  const auto at = std::search(filled.begin(), filled.end(), frame.begin(), frame.end());
  // The frame marker then reads FF FF FF C0, as a marker may be preceded by any number of FF
  // bytes.
  filled.insert(at, {0xFF, 0xFF});
  for (const Bytes& header : {Grey(app), filled}) {
    const qvxJpegFrameInfo parsed = Parse(header);
    EXPECT_EQ(parsed.width, 16u);
    EXPECT_EQ(parsed.mcus_per_row, 2u);
    // The offset has to include the application segment or the two fill bytes, not just the
    // segments that were used.
    EXPECT_EQ(parsed.scan_data_offset, header.size());
  }
}

}  // namespace
