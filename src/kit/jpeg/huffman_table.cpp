#include "kit/jpeg/huffman_table.h"

#include <algorithm>

namespace kit::jpeg {
namespace {

// Generates the codes of T.81 C.2 and refuses counts that overflow their length.
Status GenerateCodes(std::span<const uint8_t, 16> counts, size_t symbol_count,
                     std::array<uint16_t, 256>& codes, std::array<uint8_t, 256>& lengths) {
  size_t total = 0;
  for (uint8_t count : counts) total += count;
  if (total > 256 || total > symbol_count) return Status::kBadTable;
  uint32_t code = 0;
  size_t k = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < counts[length - 1]; ++i, ++k) {
      codes[k] = static_cast<uint16_t>(code);
      lengths[k] = static_cast<uint8_t>(length);
      ++code;
    }
    // All-ones codes are reserved (T.81 C.2), so a full length may not use every code.
    if (code > (1u << length)) return Status::kBadTable;
    code <<= 1;
  }
  return Status::kOk;
}

int32_t Extend(uint32_t bits, int size) {
  return bits < (1u << (size - 1)) ? static_cast<int32_t>(bits) - (1 << size) + 1
                                   : static_cast<int32_t>(bits);
}

}  // namespace

bool HoldsDefinition(const HuffmanDecodeTable& table, std::span<const uint8_t, 16> counts,
                     std::span<const uint8_t> symbols, bool is_ac) {
  size_t total = 0;
  for (uint8_t count : counts) total += count;
  return table.is_ac == is_ac && total <= symbols.size() && total <= 256 &&
         std::equal(counts.begin(), counts.end(), table.counts.begin()) &&
         std::equal(symbols.begin(), symbols.begin() + static_cast<ptrdiff_t>(total),
                    table.symbols.begin());
}

Status BuildDecodeTable(std::span<const uint8_t, 16> counts, std::span<const uint8_t> symbols,
                        bool is_ac, HuffmanDecodeTable& table) {
  // Tiles of one image repeat the same tables: a definition that the table holds already is kept.
  if (table.defined && HoldsDefinition(table, counts, symbols, is_ac)) return Status::kOk;
  std::array<uint16_t, 256> codes{};
  std::array<uint8_t, 256> lengths{};
  table.defined = false;
  if (Status status = GenerateCodes(counts, symbols.size(), codes, lengths);
      status != Status::kOk) {
    return status;
  }
  constexpr int kBits = HuffmanDecodeTable::kLookupBits;
  table.is_ac = is_ac;
  table.lookup.fill(0);
  table.limit.fill(0);
  table.offset.fill(0);
  table.symbols.fill(0);
  table.pairs.fill(0);
  int k = 0;
  for (int length = 1; length <= 16; ++length) {
    const int count = counts[length - 1];
    if (count > 0) table.offset[length] = k - codes[k];
    for (int i = 0; i < count; ++i, ++k) {
      const uint8_t symbol = symbols[k];
      table.symbols[k] = symbol;
      if (length > kBits) continue;
      const int size = symbol & 15;
      const int first = codes[k] << (kBits - length);
      const int span = 1 << (kBits - length);
      for (int j = 0; j < span; ++j) {
        int32_t entry = length | (symbol << 8);
        // Sizes of 0 are end-of-band, zero-run or a zero DC difference: left to the caller.
        if (size > 0 && length + size <= kBits) {
          const uint32_t extra = (j >> (kBits - length - size)) & ((1u << size) - 1);
          const int32_t value = Extend(extra, size);
          entry = (length + size) | HuffmanDecodeTable::kResolved | (symbol << 8) |
                  static_cast<int32_t>(static_cast<uint32_t>(value) << 16);
        }
        table.lookup[first + j] = entry;
      }
    }
    if (count > 0) table.limit[length] = static_cast<uint32_t>(codes[k - 1] + 1) << (16 - length);
  }
  // A length with no codes keeps the previous limit shifted into place, so that the search by
  // increasing length stops at the first length whose limit exceeds the code.
  uint32_t previous = 0;
  for (int length = 1; length <= 16; ++length) {
    if (counts[length - 1] == 0) table.limit[length] = previous;
    previous = table.limit[length];
  }
  table.limit[17] = 0xFFFFFFFF;
  std::copy(counts.begin(), counts.end(), table.counts.begin());
  if (is_ac) {
    for (int i = 0; i < (1 << kBits); ++i) {
      const int32_t first = table.lookup[i];
      if ((first & HuffmanDecodeTable::kResolved) == 0) continue;
      const int used = first & 31;
      // The bits after the first code, with zeros where the lookup ends: the entry found for them
      // holds if it consumes no more than the known bits.
      const int32_t second = table.lookup[(i << used) & ((1 << kBits) - 1)];
      const int length = second & 31;
      const bool fits = length != 0 && length <= kBits - used;
      if (fits && (second & HuffmanDecodeTable::kResolved) != 0) {
        table.pairs[i] = (second & ~31) | (used + length);
      } else if (fits && (second >> 8) == 0) {
        table.pairs[i] = HuffmanDecodeTable::kEndOfBlock | (used + length);
      } else {
        table.pairs[i] = used;
      }
    }
  }
  table.defined = true;
  return Status::kOk;
}

Status BuildEncodeTable(std::span<const uint8_t, 16> counts, std::span<const uint8_t> symbols,
                        HuffmanEncodeTable& table) {
  std::array<uint16_t, 256> codes{};
  std::array<uint8_t, 256> lengths{};
  if (Status status = GenerateCodes(counts, symbols.size(), codes, lengths);
      status != Status::kOk) {
    return status;
  }
  table.code.fill(0);
  table.length.fill(0);
  size_t total = 0;
  for (uint8_t count : counts) total += count;
  for (size_t k = 0; k < total; ++k) {
    if (table.length[symbols[k]] != 0) return Status::kBadTable;
    table.code[symbols[k]] = codes[k];
    table.length[symbols[k]] = lengths[k];
  }
  for (size_t symbol = 0; symbol < 256; ++symbol) {
    const uint32_t size = symbol & 15;
    table.sized_code[symbol] = static_cast<uint32_t>(table.code[symbol]) << size;
    table.sized_length[symbol] = static_cast<uint8_t>(table.length[symbol] + size);
  }
  return Status::kOk;
}

int BuildOptimalTable(std::span<const uint32_t, 256> frequencies, std::array<uint8_t, 16>& counts,
                      std::array<uint8_t, 256>& symbols) {
  // T.81 K.2 with a reserved symbol 256 of frequency 1, so that no code is all ones.
  std::array<int64_t, 257> freq{};
  std::array<int, 257> others{};
  std::array<int, 257> code_size{};
  for (int i = 0; i < 256; ++i) freq[i] = frequencies[i];
  freq[256] = 1;
  others.fill(-1);
  for (;;) {
    int c1 = -1;
    int c2 = -1;
    for (int i = 0; i <= 256; ++i) {
      if (freq[i] == 0) continue;
      if (c1 < 0 || freq[i] <= freq[c1]) {
        c2 = c1;
        c1 = i;
      } else if (c2 < 0 || freq[i] <= freq[c2]) {
        c2 = i;
      }
    }
    if (c2 < 0) break;
    freq[c1] += freq[c2];
    freq[c2] = 0;
    ++code_size[c1];
    while (others[c1] >= 0) {
      c1 = others[c1];
      ++code_size[c1];
    }
    others[c1] = c2;
    ++code_size[c2];
    while (others[c2] >= 0) {
      c2 = others[c2];
      ++code_size[c2];
    }
  }
  std::array<int, 33> bits{};
  for (int i = 0; i <= 256; ++i) {
    if (code_size[i] > 0) ++bits[std::min(code_size[i], 32)];
  }
  // Limit the lengths to 16 (T.81 Figure K.3).
  for (int i = 32; i > 16; --i) {
    while (bits[i] > 0) {
      int j = i - 2;
      while (bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  }
  int i = 16;
  while (bits[i] == 0) --i;
  bits[i] -= 1;  // Drop the reserved symbol's code.
  for (int length = 1; length <= 16; ++length)
    counts[length - 1] = static_cast<uint8_t>(bits[length]);
  int k = 0;
  for (int size = 1; size <= 32; ++size) {
    for (int s = 0; s < 256; ++s) {
      if (code_size[s] == size) symbols[k++] = static_cast<uint8_t>(s);
    }
  }
  return k;
}

}  // namespace kit::jpeg
