#include "kit/jpeg/block_decoder.h"

#include "kit/jpeg/tables.h"

namespace kit::jpeg {
namespace {

constexpr int kBits = HuffmanDecodeTable::kLookupBits;

// Decodes a code longer than the lookup, or fails. The buffer holds at least 16 bits.
inline bool DecodeLong(BitReader& reader, const HuffmanDecodeTable& table, int& symbol) {
  const uint32_t code = reader.Peek(16);
  for (int length = kBits + 1; length <= 16; ++length) {
    if (code < table.limit[length]) {
      const int index = static_cast<int>(code >> (16 - length)) + table.offset[length];
      if (index < 0 || index > 255) return false;
      symbol = table.symbols[index];
      reader.Skip(length);
      return true;
    }
  }
  return false;
}

// Decodes one symbol; the buffer holds at least 16 bits.
inline bool DecodeSymbol(BitReader& reader, const HuffmanDecodeTable& table, int& symbol) {
  const int32_t entry = table.lookup[reader.Peek(kBits)];
  const int length = entry & 31;
  if (length == 0) return DecodeLong(reader, table, symbol);
  symbol = (entry >> 8) & 255;
  // A resolved entry counts the extra bits too, which the caller reads itself here.
  reader.Skip((entry & 32) != 0 ? length - (symbol & 15) : length);
  return true;
}

template <bool kStore>
inline Status Decode(BitReader& reader, const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac,
                     const int16_t* dequantise, int32_t& dc_predictor, int16_t* block, int& last) {
  reader.Fill();
  int symbol;
  {
    const int32_t entry = dc.lookup[reader.Peek(kBits)];
    if ((entry & 32) != 0) {
      reader.Skip(entry & 31);
      dc_predictor += entry >> 16;
    } else {
      if (!DecodeSymbol(reader, dc, symbol) || symbol > 11) return Status::kBadCode;
      const int size = symbol;
      if (size > 0) {
        dc_predictor += BitReader::Extend(reader.Take(size), size);
      }
    }
  }
  if constexpr (kStore) {
    block[0] = static_cast<int16_t>(dc_predictor * dequantise[0]);
  }
  int k = 1;
  while (k < 64) {
    reader.Fill();
    const int32_t entry = ac.lookup[reader.Peek(kBits)];
    if ((entry & 32) != 0) {
      reader.Skip(entry & 31);
      k += (entry >> 12) & 15;
      if constexpr (kStore) {
        block[kZigZagTransposed[k]] = static_cast<int16_t>((entry >> 16) * dequantise[k & 63]);
      }
      ++k;
      continue;
    }
    const int length = entry & 31;
    if (length != 0) {
      reader.Skip(length);
      symbol = (entry >> 8) & 255;
    } else if (!DecodeLong(reader, ac, symbol)) {
      return Status::kBadCode;
    }
    const int run = symbol >> 4;
    const int size = symbol & 15;
    if (size == 0) {
      if (run != 15) break;
      k += 16;
      continue;
    }
    k += run;
    const int32_t value = BitReader::Extend(reader.Take(size), size);
    if constexpr (kStore) {
      block[kZigZagTransposed[k]] = static_cast<int16_t>(value * dequantise[k & 63]);
    }
    ++k;
  }
  // A run that passes coefficient 63 is corrupt data (T.81 F.1.2.2).
  if (k > 64) return Status::kBadCode;
  last = k;
  return Status::kOk;
}

}  // namespace

Status DecodeBlock(BitReader& reader, const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac,
                   const int16_t* dequantise, int32_t& dc_predictor, int16_t* block, int& last) {
  return Decode<true>(reader, dc, ac, dequantise, dc_predictor, block, last);
}

Status SkipBlock(BitReader& reader, const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac,
                 int32_t& dc_predictor) {
  int last;
  return Decode<false>(reader, dc, ac, nullptr, dc_predictor, nullptr, last);
}

Status DecodeDcFirst(BitReader& reader, const HuffmanDecodeTable& dc, int al, int32_t& dc_predictor,
                     int16_t* block) {
  reader.Fill();
  int symbol;
  if (!DecodeSymbol(reader, dc, symbol) || symbol > 11) return Status::kBadCode;
  if (symbol > 0) dc_predictor += BitReader::Extend(reader.Take(symbol), symbol);
  block[0] = static_cast<int16_t>(static_cast<uint32_t>(dc_predictor) << al);
  return Status::kOk;
}

Status DecodeDcRefine(BitReader& reader, int al, int16_t* block) {
  reader.Fill();
  if (reader.Take(1) != 0) block[0] = static_cast<int16_t>(block[0] | (1 << al));
  return Status::kOk;
}

Status DecodeAcFirst(BitReader& reader, const HuffmanDecodeTable& ac, int ss, int se, int al,
                     int16_t* block) {
  int32_t& eob_run = reader.state.eob_run;
  if (eob_run > 0) {
    --eob_run;
    return Status::kOk;
  }
  for (int k = ss; k <= se; ++k) {
    reader.Fill();
    int symbol;
    if (!DecodeSymbol(reader, ac, symbol)) return Status::kBadCode;
    const int run = symbol >> 4;
    const int size = symbol & 15;
    if (size != 0) {
      k += run;
      if (k > se) return Status::kBadCode;
      const int32_t value = BitReader::Extend(reader.Take(size), size);
      block[kZigZagTransposed[k]] = static_cast<int16_t>(static_cast<uint32_t>(value) << al);
    } else if (run == 15) {
      k += 15;
    } else {
      eob_run = (1 << run) - 1;
      if (run > 0) eob_run += static_cast<int32_t>(reader.Take(run));
      break;
    }
  }
  return Status::kOk;
}

Status DecodeAcRefine(BitReader& reader, const HuffmanDecodeTable& ac, int ss, int se, int al,
                      int16_t* block) {
  const int positive = 1 << al;
  const int negative = -1 << al;
  int32_t& eob_run = reader.state.eob_run;
  int k = ss;
  // Gives a correction bit to a coefficient that earlier scans made non-zero (T.81 G.1.2.3).
  auto refine = [&](int16_t& coefficient) {
    if (reader.Take(1) != 0 && (coefficient & positive) == 0) {
      coefficient =
          static_cast<int16_t>(coefficient >= 0 ? coefficient + positive : coefficient + negative);
    }
  };
  if (eob_run == 0) {
    for (; k <= se; ++k) {
      reader.Fill();
      int symbol;
      if (!DecodeSymbol(reader, ac, symbol)) return Status::kBadCode;
      int run = symbol >> 4;
      const int size = symbol & 15;
      int value = 0;
      if (size != 0) {
        if (size != 1) return Status::kBadCode;
        value = reader.Take(1) != 0 ? positive : negative;
      } else if (run != 15) {
        eob_run = 1 << run;
        if (run > 0) eob_run += static_cast<int32_t>(reader.Take(run));
        break;
      }
      // Skip `run` zero coefficients, refining the non-zero ones passed on the way.
      for (; k <= se; ++k) {
        int16_t& coefficient = block[kZigZagTransposed[k]];
        if (coefficient != 0) {
          reader.Fill();
          refine(coefficient);
        } else {
          if (run == 0) break;
          --run;
        }
      }
      if (value != 0) {
        if (k > se) return Status::kBadCode;
        block[kZigZagTransposed[k]] = static_cast<int16_t>(value);
      }
    }
  }
  if (eob_run > 0) {
    for (; k <= se; ++k) {
      int16_t& coefficient = block[kZigZagTransposed[k]];
      if (coefficient != 0) {
        reader.Fill();
        refine(coefficient);
      }
    }
    --eob_run;
  }
  return Status::kOk;
}

}  // namespace kit::jpeg
