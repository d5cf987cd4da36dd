// The codec's working state behind JPEG_PROPERTIES: the frame, tables and scan being read or
// written, the byte source and sink, the MCU-row entries of region decoding and the coefficient
// buffer of multi-scan streams. Internal to the codec.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "jpeg/zdc/codec.h"
#include "jpeg/zdc/frame.h"
#include "jpeg/zdc/input.h"
#include "jpeg/zdc/pixel_writer.h"
#include "kit/jpeg/bit_reader.h"
#include "kit/jpeg/huffman_table.h"

struct ZdcScanComponent {
  int index = 0;  // Into the frame's components.
  int dc_table = 0;
  int ac_table = 0;
};

struct ZdcScan {
  int count = 0;
  std::array<ZdcScanComponent, 4> components{};
  int ss = 0;
  int se = 63;
  int ah = 0;
  int al = 0;
  int restart_interval = 0;
  // Where decoding continues after an interrupt: the next MCU position of the decoder's walk (or
  // unit of a coefficient scan), and the MCU that the data stands at.
  int resume_column = 0;
  int resume_row = 0;
  int resume_mcu = 0;
  std::array<int32_t, 4> dc_predictors{};
  bool started = false;
};

struct ZdcQuantTable {
  bool defined = false;
  std::array<uint16_t, 64> values{};                 // Zig-zag order, as stored.
  alignas(32) std::array<int16_t, 64> zigzag{};      // Dequantisation in zig-zag order.
  alignas(32) std::array<int16_t, 64> transposed{};  // The same in the transposed block order.
};

// The state of one MCU row's start: enough to decode from there without what lies before.
struct ZdcMcuRowEntry {
  static constexpr uint64_t kUnknown = ~uint64_t{0};
  uint64_t position = kUnknown;  // Of the next unread byte, from the start of the source.
  std::array<int32_t, 4> dc_predictors{};
  kit::jpeg::HuffmanState huffman;
};

struct ZdcKeptBuffers {
  std::vector<ZdcComponent> components;
  std::array<kit::jpeg::HuffmanDecodeTable, 4> dc_tables{};
  std::array<kit::jpeg::HuffmanDecodeTable, 4> ac_tables{};
  std::vector<ZdcMcuRowEntry> row_entries;
};

// A write in progress (interrupt mode), defined by the writer.
struct ZdcEncodeSession {
  virtual ~ZdcEncodeSession() = default;
  virtual const ZdcFrame& Frame() const = 0;
};

// The pixels a read writes into: a scan that status 1 kept goes on only into the same ones.
struct ZdcReadTarget {
  ZdcIOType type = ZdcIOType::kNone;
  const uint8_t* buffer = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pad_bytes = 0;
  int32_t channels = 0;
  ZdcColor color = ZdcColor::kBgr;
  bool operator==(const ZdcReadTarget&) const = default;
};

struct ZdcCodecState {
  ZdcIOType io_type = ZdcIOType::kNone;
  ZdcReadTarget interrupted;  // Of the read that status 1 stopped last.

  // Stream.
  ZdcInput input;
  std::unique_ptr<ZdcByteSource> owned_source;  // A file opened by name.
  std::unique_ptr<ZdcMemorySource> memory_source;
  const void* stream_key = nullptr;  // Which stream the row entries belong to.
  uint64_t stream_offset = 0;

  // Frame and tables.
  bool no_frame_yet = true;
  ZdcFrame frame;
  std::array<ZdcQuantTable, 4> quant{};
  std::array<kit::jpeg::HuffmanDecodeTable, 4> dc_tables{};
  std::array<kit::jpeg::HuffmanDecodeTable, 4> ac_tables{};
  // Tables that a read parsing from the start set aside: undefined for its stream, but still
  // built from the definition they hold, which a segment that repeats it takes back unbuilt (the
  // tiles of a grid share their tables).
  std::array<bool, 4> dc_set_aside{};
  std::array<bool, 4> ac_set_aside{};
  uint32_t quant_tables_read = 0;
  uint32_t dc_tables_read = 0;
  uint32_t ac_tables_read = 0;
  int restart_interval = 0;

  // Scans.
  std::unique_ptr<ZdcScan> scan;
  int scans_decoded = 0;
  // The first scan of a sequential frame holds fewer components than the frame: each component
  // comes in scans of its own.
  bool non_interleaved = false;
  bool coefficient_mode = false;  // Scans go to `coefficients`; pixels come at the end.
  std::vector<std::vector<int16_t>> coefficients;  // Per component, transposed blocks.
  std::vector<ZdcMcuRowEntry> row_entries;
  bool output_done = false;
  int output_row = -1;  // The next MCU row of an interrupted pass from coefficients to pixels.

  // What a read reports to the caller when it ends with status 0.
  uint32_t color_conversion = 1;
  uint32_t upsampling = 1;
  uint32_t thumbnail_width = 0;
  uint32_t thumbnail_height = 0;

  // Decoding.
  ZdcColor stream_color = ZdcColor::kYCbCr;
  bool jfif_seen = false;
  bool adobe_seen = false;
  int adobe_transform = 0;
  kit::jpeg::BitReader reader;
  ZdcRect region;  // In pixels of the scale; empty for the whole image.
  int scale = 1;
  ZdcOutputPlan plan;
  ZdcPixelWriter writer;

  // Encoding.
  std::unique_ptr<ZdcEncodeSession> session;
};
