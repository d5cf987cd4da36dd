// A parsed baseline JPEG header, as the region decoder needs it: size, tables in the form the
// kit's block decoder takes, components with their sampling, restart interval, MCU geometry and
// where the entropy-coded data begins. Filled once by the header parser, then only read, by any
// number of region decodes at once.

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/jpeg/huffman_table.h"

struct qvxJpegQuantTable {
  std::array<int16_t, 64> zigzag{};  // As stored in DQT: zig-zag order.
  // The same in the block decoder's transposed order (kit::jpeg::kZigZagTransposed).
  std::array<int16_t, 64> transposed{};
  bool defined = false;
};

struct qvxJpegComponent {
  uint8_t id = 0;
  uint8_t horizontal = 1;
  uint8_t vertical = 1;
  uint8_t quant_table = 0;
  uint8_t dc_table = 0;
  uint8_t ac_table = 0;
};

// The sampling layouts the block decoders serve (T.81 A.1.1 names them by their ratios).
enum class qvxJpegLayout { kGrey, k444, k422, k420 };

struct qvxJpegFrameInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  std::array<kit::jpeg::HuffmanDecodeTable, 4> dc_tables{};
  std::array<kit::jpeg::HuffmanDecodeTable, 4> ac_tables{};
  std::array<qvxJpegQuantTable, 4> quant_tables{};
  std::vector<qvxJpegComponent> components;
  uint32_t restart_interval = 0;
  uint32_t mcu_width = 0;
  uint32_t mcu_height = 0;
  uint32_t mcus_per_row = 0;
  uint32_t mcu_rows = 0;
  uint32_t scan_data_offset = 0;

  uint64_t McuCount() const { return uint64_t{mcus_per_row} * mcu_rows; }
  bool IsGrey() const { return components.size() == 1; }
};
