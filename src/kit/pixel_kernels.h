// Row kernels of the simple pixel operations, chosen once per call for the processor.

#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// Copies a row to another that it does not overlap.
void CopyRow(const uint8_t* from, uint8_t* to, size_t bytes);

// Exchanges `bytes` bytes of two rows that do not overlap.
void SwapRows(uint8_t* a, uint8_t* b, size_t bytes);

// Sharpens the samples of one row from its second pixel to its last but one: 2p - (sum of the
// eight neighbours) / 8, rounded half up and clamped. `channels` samples make a pixel.
void SharpenRow8(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width,
                 int channels, uint8_t* out);
void SharpenRow16(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width,
                  int channels, uint8_t* out);

}  // namespace kit
