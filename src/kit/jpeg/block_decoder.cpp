#include "kit/jpeg/block_decoder.h"

#include <cstring>

#include "kit/jpeg/tables.h"

// The sequential decoder is compiled once per instruction set, for the shifts and bit fields of
// the newer ones (BMI2 comes with AVX2), which shorten the chain from one code to the next.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/jpeg/block_decoder.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"

#ifndef KIT_JPEG_BLOCK_DECODER_HELPERS
#define KIT_JPEG_BLOCK_DECODER_HELPERS
#define HWY_KIT_INLINE inline __attribute__((always_inline))

namespace kit::jpeg {
namespace {

// Out of line, so that the byte-by-byte path leaves the decoding loop its registers.
__attribute__((noinline)) void FillSlowly(BitReader& reader) { reader.FillSlowly(); }

}  // namespace
}  // namespace kit::jpeg

namespace kit::jpeg {
namespace {

constexpr int kBits = HuffmanDecodeTable::kLookupBits;

// DC predictors of corrupt data may run beyond 32 bits; they wrap instead of overflowing.
inline int32_t Wrap(int32_t predictor, int32_t difference) {
  return static_cast<int32_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(difference));
}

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
  reader.Skip((entry & HuffmanDecodeTable::kResolved) != 0 ? length - (symbol & 15) : length);
  return true;
}

}  // namespace
}  // namespace kit::jpeg
#endif

HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// The bit buffer of a reader held in registers for the length of one block.
struct LocalBits {
  explicit LocalBits(BitReader& reader)
      : reader_(reader),
        bits(reader.state.bits),
        count(reader.state.count),
        next(reader.next),
        fast_end(FastEnd(reader)) {}
  ~LocalBits() { Store(); }

  // Where eight bytes may still be loaded at once: before a marker is met, up to eight bytes from
  // the end; 0 otherwise. One value for the two tests keeps a register free for the decoding.
  static uintptr_t FastEnd(const BitReader& reader) {
    if (reader.state.marker != 0 || reader.end - reader.next < 8) return 0;
    return reinterpret_cast<uintptr_t>(reader.end) - 8;
  }

  void Store() {
    reader_.state.bits = bits;
    reader_.state.count = count;
    reader_.next = next;
  }
  void Load() {
    bits = reader_.state.bits;
    count = reader_.state.count;
    next = reader_.next;
    fast_end = FastEnd(reader_);
  }

  // A code and its extra bits take at most 16 + 15 bits, so 31 bits suffice for one coefficient;
  // refilling only below that keeps most coefficients free of a refill.
  HWY_KIT_INLINE void Fill() {
    if (count >= 31) return;
    if (reinterpret_cast<uintptr_t>(next) <= fast_end) {
      uint64_t word;
      std::memcpy(&word, next, 8);
      word = __builtin_bswap64(word);
      const uint64_t inverse = ~word;
      if (((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) == 0) {
        bits |= word >> count;
        next += (63 - count) >> 3;
        count |= 56;
        return;
      }
    }
    Store();
    FillSlowly(reader_);
    Load();
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(bits >> (64 - n)); }
  void Skip(int n) {
    bits <<= n;
    count -= n;
  }
  uint32_t Take(int n) {
    const uint32_t value = Peek(n);
    Skip(n);
    return value;
  }

  BitReader& reader_;
  uint64_t bits;
  int count;
  const uint8_t* next;
  uintptr_t fast_end;
};

// The products wrap to 16 bits, as the stored coefficients do.
HWY_INLINE void Dequantise(int16_t* block, const int16_t* steps) {
  const hn::ScalableTag<int16_t> d;
  const int n = static_cast<int>(hn::Lanes(d));
  for (int i = 0; i < 64; i += n) {
    hn::StoreU(hn::Mul(hn::LoadU(d, block + i), hn::LoadU(d, steps + i)), d, block + i);
  }
}

template <bool kStore>
HWY_KIT_INLINE Status DecodeWith(LocalBits& in, BitReader& reader, const HuffmanDecodeTable& dc,
                                 const HuffmanDecodeTable& ac, int32_t& dc_predictor,
                                 int16_t* block, int& last) {
  in.Fill();
  int symbol;
  {
    const int32_t entry = dc.lookup[in.Peek(kBits)];
    if ((entry & HuffmanDecodeTable::kResolved) != 0) {
      in.Skip(entry & 63);
      dc_predictor = Wrap(dc_predictor, entry >> 16);
    } else {
      in.Store();
      const bool ok = DecodeSymbol(reader, dc, symbol) && symbol <= 11;
      in.Load();
      if (!ok) return Status::kBadCode;
      if (symbol > 0) dc_predictor = Wrap(dc_predictor, BitReader::Extend(in.Take(symbol), symbol));
    }
  }
  // Coefficients are stored as decoded and dequantised together once the block ends.
  if constexpr (kStore) block[0] = static_cast<int16_t>(dc_predictor);
  int k = 1;
  while (k < 64) {
    in.Fill();
    const uint32_t index = in.Peek(kBits);
    const int32_t entry = ac.lookup[index];
    if ((entry & HuffmanDecodeTable::kResolved) != 0) {
      // The pair entry comes from the same bits, so that its load runs beside the first one,
      // and its low six bits are the shift as they stand: for one coefficient or two.
      const int32_t pair = ac.pairs[index];
      const int first = k + ((entry >> 12) & 15);
      if constexpr (kStore) {
        block[kZigZagTransposed[first]] = static_cast<int16_t>(entry >> 16);
      }
      k = first + 1;
      if (k >= 64) {
        // The block is full: a second code belongs to the next block.
        in.Skip(entry & 63);
        break;
      }
      in.Skip(pair & 63);
      if ((pair & HuffmanDecodeTable::kEndOfBlock) != 0) break;
      // Without a second coefficient the pair entry's run, value and flag are all zero: the zero
      // is stored at the next place, which is still zero, and the count stays. Neither the store
      // nor the count waits on a branch that the data decides.
      const int at = k + ((pair >> 12) & 15);
      if constexpr (kStore) {
        block[kZigZagTransposed[at]] = static_cast<int16_t>(pair >> 16);
      }
      k = at + ((pair >> 7) & 1);
      continue;
    }
    const int length = entry & 31;
    if (length != 0) {
      in.Skip(length);
      symbol = (entry >> 8) & 255;
    } else {
      in.Store();
      const bool ok = DecodeLong(reader, ac, symbol);
      in.Load();
      if (!ok) return Status::kBadCode;
    }
    const int run = symbol >> 4;
    const int size = symbol & 15;
    if (size == 0) {
      if (run != 15) break;
      k += 16;
      continue;
    }
    k += run;
    const int32_t value = BitReader::Extend(in.Take(size), size);
    if constexpr (kStore) {
      block[kZigZagTransposed[k]] = static_cast<int16_t>(value);
    }
    ++k;
  }
  // A run that passes coefficient 63 is corrupt data (T.81 F.1.2.2).
  if (k > 64) return Status::kBadCode;
  last = k;
  return Status::kOk;
}

template <bool kStore>
inline Status Decode(BitReader& reader, const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac,
                     int32_t& dc_predictor, int16_t* block, int& last) {
  LocalBits in(reader);
  return DecodeWith<kStore>(in, reader, dc, ac, dc_predictor, block, last);
}

}  // namespace

Status DecodeBlockTarget(BitReader& reader, const HuffmanDecodeTable& dc,
                         const HuffmanDecodeTable& ac, const int16_t* dequantise,
                         int32_t& dc_predictor, int16_t* block, int& last) {
  const Status status = Decode<true>(reader, dc, ac, dc_predictor, block, last);
  if (status == Status::kOk) Dequantise(block, dequantise);
  return status;
}

// One block with the buffer in registers, each mode in a function of its own: in one function
// the two loops share the registers, and the count of the coefficients ends up on the stack.
template <bool kStore>
HWY_NOINLINE Status DecodeListed(BitReader& reader, const BlockToDecode& block) {
  if constexpr (kStore) {
    return Decode<true>(reader, *block.dc, *block.ac, *block.dc_predictor, block.coefficients,
                        *block.last);
  } else {
    return Decode<false>(reader, *block.dc, *block.ac, *block.dc_predictor, nullptr, *block.last);
  }
}

Status DecodeBlocksTarget(BitReader& reader, std::span<const BlockToDecode> blocks, bool store) {
  for (const BlockToDecode& block : blocks) {
    if (store && !block.dc_only) {
      if (const Status status = DecodeListed<true>(reader, block); status != Status::kOk) {
        return status;
      }
      // Here rather than inside: the vectors would make the decoding function align its stack,
      // which takes the frame register from the loop and puts the coefficient count on the stack.
      Dequantise(block.coefficients, block.dequantise);
      continue;
    }
    if (const Status status = DecodeListed<false>(reader, block); status != Status::kOk) {
      return status;
    }
    if (store) {
      // As the sequential store does it: the predictor of corrupt data may be anything.
      block.coefficients[0] = static_cast<int16_t>(static_cast<uint32_t>(*block.dc_predictor) *
                                                   static_cast<uint32_t>(block.dequantise[0]));
      *block.last = 1;
    }
  }
  return Status::kOk;
}

Status SkipBlockTarget(BitReader& reader, const HuffmanDecodeTable& dc,
                       const HuffmanDecodeTable& ac, int32_t& dc_predictor) {
  int last;
  return Decode<false>(reader, dc, ac, dc_predictor, nullptr, last);
}

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {

HWY_EXPORT(DecodeBlockTarget);
HWY_EXPORT(DecodeBlocksTarget);
HWY_EXPORT(SkipBlockTarget);

Status DecodeBlock(BitReader& reader, const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac,
                   const int16_t* dequantise, int32_t& dc_predictor, int16_t* block, int& last) {
  return KIT_DISPATCH(DecodeBlockTarget)(reader, dc, ac, dequantise, dc_predictor, block, last);
}

Status DecodeBlocks(BitReader& reader, std::span<const BlockToDecode> blocks, bool store) {
  return KIT_DISPATCH(DecodeBlocksTarget)(reader, blocks, store);
}

Status SkipBlock(BitReader& reader, const HuffmanDecodeTable& dc, const HuffmanDecodeTable& ac,
                 int32_t& dc_predictor) {
  return KIT_DISPATCH(SkipBlockTarget)(reader, dc, ac, dc_predictor);
}

Status DecodeDcFirst(BitReader& reader, const HuffmanDecodeTable& dc, int al, int32_t& dc_predictor,
                     int16_t* block) {
  reader.Fill();
  int symbol;
  if (!DecodeSymbol(reader, dc, symbol) || symbol > 11) return Status::kBadCode;
  if (symbol > 0) dc_predictor = Wrap(dc_predictor, BitReader::Extend(reader.Take(symbol), symbol));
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
#endif
