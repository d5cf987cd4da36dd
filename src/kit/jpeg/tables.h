// Constant tables of ITU-T T.81: the zig-zag order and the example tables of Annex K, which
// encoders use when a caller gives none.

#pragma once

#include <array>
#include <cstdint>

namespace kit::jpeg {

// kZigZag[k] is the natural (row-major) index of the k-th coefficient in zig-zag order. The table
// has 16 extra entries pointing at 63, so that a corrupt run past the block end stays inside it.
extern const std::array<uint8_t, 80> kZigZag;
// The same for blocks stored transposed, as the block coders keep them: the coefficient of vertical
// frequency v and horizontal frequency u at index 8u + v. The inverse transform then needs one
// transposition instead of two.
extern const std::array<uint8_t, 80> kZigZagTransposed;
// kZigZagTransposed as byte lookups within 16-byte vectors: entry [c][o] gives, for zig-zag
// positions 16 o to 16 o + 15, the place of each within transposed positions 16 c to 16 c + 15,
// or -128 where it lies elsewhere. Entries [c][o] and [c][o + 1] serve one 32-byte vector.
struct ZigZagByteLookups {
  alignas(32) int8_t bytes[4][4][16];
};
extern const ZigZagByteLookups kZigZagByteLookups;

// Tables K.1 and K.2, in zig-zag order.
extern const std::array<uint8_t, 64> kLuminanceQuantisation;
extern const std::array<uint8_t, 64> kChrominanceQuantisation;

// Tables K.3 to K.6: code-length counts (16) and symbols.
struct StandardHuffmanTable {
  std::array<uint8_t, 16> counts;
  const uint8_t* symbols;
  int symbol_count;
};
extern const StandardHuffmanTable kLuminanceDc;
extern const StandardHuffmanTable kChrominanceDc;
extern const StandardHuffmanTable kLuminanceAc;
extern const StandardHuffmanTable kChrominanceAc;

}  // namespace kit::jpeg
