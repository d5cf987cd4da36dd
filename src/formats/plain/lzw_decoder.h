// The TIFF 6.0 variant of LZW (section 13): codes of 9 to 12 bits, most significant bit first,
// Clear 256, end of information 257, the code width growing one code early. And the inverse of
// horizontal differencing (Predictor 2, section 14), which LZW strips often carry.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The decoder's string table. Each string is the one before it plus one byte, so it was written
// to the output once already: an entry keeps where, and decoding a code is a copy from there.
class qvxLzwTable {
 public:
  static constexpr uint32_t kClear = 256;
  static constexpr uint32_t kEndOfInformation = 257;
  static constexpr uint32_t kFirstFree = 258;
  static constexpr uint32_t kMaxCodes = 4096;  // 12 bits

  qvxLzwTable() { Reset(); }
  // Only the single bytes and the two control codes remain; the width returns to 9.
  void Reset();

  // Decodes the stream into the output, up to its size, and returns the bytes written. The
  // stream ends at code 257, at the end of the input or when the output is full. A code beyond
  // the next free one is code 14, thrown.
  size_t Decode(std::span<const uint8_t> input, std::span<uint8_t> output);

 private:
  struct Entry {
    uint32_t offset = 0;  // where the string starts in the output
    uint32_t length = 0;
  };

  std::array<Entry, kMaxCodes> entries_{};
  uint32_t size_ = kFirstFree;
  uint32_t width_ = 9;
};

// Adds each sample of a pixel to the same sample of the pixel before, modulo 256, in each of
// `rows` rows of `row_bytes` bytes that start `stride` bytes apart.
void qvxUndoHorizontalDifferencing(uint8_t* pixels, size_t rows, size_t row_bytes, size_t stride,
                                   uint32_t channels);
