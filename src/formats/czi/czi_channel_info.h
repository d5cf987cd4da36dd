// What the metadata of a CZI file says about one channel, merged from its two descriptions.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qvxCziChannelInfo {
  std::string name;
  int32_t bits_per_channel = 0;   // -1 when neither description gives it
  int32_t illumination_mode = 0;  // 0 brightfield, 1 fluorescence
  float emission_wavelength = 0;  // nm
};

using qvxCziChannelList = std::vector<qvxCziChannelInfo>;
