// The frame header of a stream as the codec keeps it: size, components and MCU grid.

#pragma once

#include <vector>

struct ZdcComponent {
  int id = 0;
  int h = 1;
  int v = 1;
  int quant_id = 0;
  // Samples of the component in the image, and its block grid padded to whole MCUs.
  int width = 0;
  int height = 0;
  int blocks_wide = 0;
  int blocks_high = 0;
};

struct ZdcFrame {
  int marker = 0;  // 0xC0, 0xC1 or 0xC2.
  int width = 0;
  int height = 0;
  std::vector<ZdcComponent> components;
  int max_h = 1;
  int max_v = 1;
  int mcus_per_row = 0;
  int mcu_rows = 0;
};
