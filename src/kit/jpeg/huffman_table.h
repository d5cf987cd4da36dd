// Huffman tables of ITU-T T.81 (Annex C) in the forms that the block coders use: a decoding table
// whose 11-bit lookup yields code length, run and value together for most codes, an encoding
// table of codes and lengths, and the construction of optimal code lengths from symbol counts
// (Annex K.2).

#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kit/jpeg/status.h"

namespace kit::jpeg {

struct HuffmanDecodeTable {
  static constexpr int kLookupBits = 11;
  // Entry for the next kLookupBits bits of the stream. Bits 0-4: bits to consume (0: the code is
  // longer than kLookupBits); bits 5 and 6 are zero, so that the low six bits are a shift count
  // as they stand. Bit 7 (kResolved): the entry is resolved, that is bits 0-4 include the extra
  // bits and bits 16-31 hold the signed coefficient value (AC tables, and DC tables for the
  // difference). Bits 8-15: the symbol.
  static constexpr int32_t kResolved = 0x80;
  std::array<int32_t, 1 << kLookupBits> lookup{};
  // AC tables: for the same bits, what follows a resolved entry. With kResolved set, a second
  // coefficient lies wholly inside the kLookupBits as well: bits 0-4 count both codes with their
  // extra bits, bits 8-15 are the second symbol and bits 16-31 its value. With kEndOfBlock set
  // instead, the second code is the end of the block, and bits 0-4 count both codes. Otherwise
  // bits 0-4 repeat the first entry's and every other bit is zero. Two short codes then take one
  // lookup.
  static constexpr int32_t kEndOfBlock = 0x40;
  std::array<int32_t, 1 << kLookupBits> pairs{};
  // Codes longer than kLookupBits, compared left-justified in 16 bits (T.81 F.2.2.3).
  std::array<uint32_t, 18> limit{};  // One past the largest left-justified code of each length.
  std::array<int32_t, 18> offset{};  // Code minus index of its symbol, per length.
  std::array<uint8_t, 256> symbols{};
  std::array<uint8_t, 16> counts{};  // The definition built, so that the same one is not rebuilt.
  bool is_ac = false;
  bool defined = false;
};

struct HuffmanEncodeTable {
  std::array<uint16_t, 256> code{};
  std::array<uint8_t, 256> length{};  // 0: the symbol has no code.
  // For an AC symbol, whose low four bits are the size of its coefficient: the code shifted left
  // by that size and the length with it added, ready for the coefficient's extra bits.
  std::array<uint32_t, 256> sized_code{};
  std::array<uint8_t, 256> sized_length{};
};

// These take the 16 code-length counts and the symbols in code order. HoldsDefinition tells
// whether the table was last built from this definition, whether or not it is marked defined.
bool HoldsDefinition(const HuffmanDecodeTable& table, std::span<const uint8_t, 16> counts,
                     std::span<const uint8_t> symbols, bool is_ac);
Status BuildDecodeTable(std::span<const uint8_t, 16> counts, std::span<const uint8_t> symbols,
                        bool is_ac, HuffmanDecodeTable& table);
Status BuildEncodeTable(std::span<const uint8_t, 16> counts, std::span<const uint8_t> symbols,
                        HuffmanEncodeTable& table);

// Code lengths of at most 16 bits for the symbols with non-zero frequency (T.81 K.2), as counts
// and symbols sorted by length. Returns the number of symbols.
int BuildOptimalTable(std::span<const uint32_t, 256> frequencies, std::array<uint8_t, 16>& counts,
                      std::array<uint8_t, 256>& symbols);

}  // namespace kit::jpeg
