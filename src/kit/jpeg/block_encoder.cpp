/*
 * Codes quantised 8x8 blocks into a BitWriter as Huffman codes and extra bits. Sequential blocks
 * go through CodeBlock, compiled for each instruction set and chosen at run time, or through a
 * plain scalar reference that walks all 63 AC positions instead of a mask. The progressive coder
 * carries state from block to block: a count of blocks whose band has ended and the correction
 * bits held back with them, which must go out before any later symbol and once more at the end of
 * the scan.
 */
#include "kit/jpeg/block_encoder.h"

#include <bit>
#include <cstdlib>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/jpeg/block_encoder.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"
#include "kit/jpeg/tables.h"

// The sequential block coder is scalar code, compiled once per instruction set.
HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {

#include "kit/jpeg/block_encoder-inl.h"

void EncodeBlockTarget(BitWriter& output, const int16_t* coefficients, uint64_t nonzero,
                       int32_t& dc_predictor, const HuffmanEncodeTable& dc,
                       const HuffmanEncodeTable& ac) {
  // A local copy stays in registers: the byte stores could alias the caller's writer.
  BitWriter writer = output;
  CodeBlock(writer, coefficients, nonzero, dc_predictor, dc, ac);
  // Without the copy back, the caller would lose the advanced position and the pending bits.
  output = writer;
}

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {
namespace {

inline int BitCount(uint32_t magnitude) {
  return magnitude == 0 ? 0 : 32 - std::countl_zero(magnitude);
}

}  // namespace

HWY_EXPORT(EncodeBlockTarget);

void EncodeBlock(BitWriter& output, const int16_t* coefficients, uint64_t nonzero,
                 int32_t& dc_predictor, const HuffmanEncodeTable& dc,
                 const HuffmanEncodeTable& ac) {
  KIT_DISPATCH(EncodeBlockTarget)(output, coefficients, nonzero, dc_predictor, dc, ac);
}

EncodeBlockFunction ChosenBlockEncoder() { return KIT_DISPATCH(EncodeBlockTarget); }

void EncodeBlockReference(BitWriter& output, const int16_t* coefficients, int32_t& dc_predictor,
                          const HuffmanEncodeTable& dc, const HuffmanEncodeTable& ac) {
  auto put = [&](int32_t value, int symbol, const HuffmanEncodeTable& table) {
    const int size = BitCount(static_cast<uint32_t>(std::abs(value)));
    output.Put(table.code[symbol | size], table.length[symbol | size]);
    if (size > 0) {
      // A negative value is sent as the low bits of value - 1: -3 has size 2, and -4 & 3 gives the
      // bits 00.
      output.Put(static_cast<uint32_t>(value < 0 ? value - 1 : value) & ((1u << size) - 1), size);
    }
  };
  put(coefficients[0] - dc_predictor, 0, dc);
  dc_predictor = coefficients[0];
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int32_t value = coefficients[kZigZagTransposed[k]];
    if (value == 0) {
      ++run;
      continue;
    }
    // A symbol has four bits for the run, so 35 zeros become two 0xF0 codes and a run of 3.
    for (; run > 15; run -= 16) output.Put(ac.code[0xF0], ac.length[0xF0]);
    put(value, run << 4, ac);
    run = 0;
  }
  // A block whose position 63 is non-zero gets no end-of-block code, since the decoder stops there
  // by itself.
  if (run > 0) output.Put(ac.code[0], ac.length[0]);
}

void ProgressiveCoder::Symbol(int symbol) {
  // With counts_ set, the same walk over the coefficients only gathers symbol frequencies, and
  // Bits writes nothing.
  if (counts_ != nullptr) {
    ++(*counts_)[symbol];
  } else {
    writer_->Put(table_->code[symbol], table_->length[symbol]);
  }
}

void ProgressiveCoder::Bits(uint32_t value, int length) {
  if (counts_ == nullptr && length > 0) writer_->Put(value & ((1u << length) - 1), length);
}

void ProgressiveCoder::DcFirst(const int16_t* coefficients, int32_t& dc_predictor) {
  // An arithmetic shift: the point transform of T.81 G.1.2.1.
  const int32_t value = coefficients[0] >> al_;
  const int32_t difference = value - dc_predictor;
  dc_predictor = value;
  const int size = BitCount(static_cast<uint32_t>(std::abs(difference)));
  Symbol(size);
  Bits(static_cast<uint32_t>(difference < 0 ? difference - 1 : difference), size);
}

void ProgressiveCoder::DcRefine(const int16_t* coefficients) {
  Bits(static_cast<uint32_t>(coefficients[0] >> al_) & 1, 1);
}

void ProgressiveCoder::FlushRun() {
  if (eob_run_ > 0) {
    // The top bit of the count is implied by the symbol: a run of 5 (binary 101) has size 2,
    // giving symbol 0x20 and the bits 01.
    const int size = BitCount(static_cast<uint32_t>(eob_run_)) - 1;
    Symbol(size << 4);
    Bits(static_cast<uint32_t>(eob_run_), size);
    eob_run_ = 0;
  }
  for (uint8_t bit : corrections_) Bits(bit, 1);
  corrections_.clear();
}

void ProgressiveCoder::AcFirst(const int16_t* coefficients) {
  int run = 0;
  for (int k = ss_; k <= se_; ++k) {
    const int32_t raw = coefficients[kZigZagTransposed[k]];
    // The point transform divides magnitudes, rounding toward zero.
    const int32_t magnitude = std::abs(raw) >> al_;
    if (magnitude == 0) {
      ++run;
      continue;
    }
    // The held run belongs to earlier blocks, so it must precede this block's first symbol.
    FlushRun();
    for (; run > 15; run -= 16) Symbol(0xF0);
    const int size = BitCount(static_cast<uint32_t>(magnitude));
    Symbol((run << 4) | size);
    // With al_ 1, -5 has magnitude 2 and size 2; ~2 masked to two bits is 01. Shifting the signed
    // value would give -3 instead.
    Bits(static_cast<uint32_t>(raw < 0 ? ~magnitude : magnitude), size);
    run = 0;
  }
  if (run > 0) {
    ++eob_run_;
    // 0x7FFF is the longest run with size 14; size 15 would make the symbol 0xF0, which already
    // means sixteen zeros.
    if (eob_run_ == 0x7FFF) FlushRun();
  }
}

void ProgressiveCoder::AcRefine(const int16_t* coefficients) {
  int32_t absolute[64];
  int end_of_band = 0;  // One past the last coefficient that becomes non-zero in this scan.
  for (int k = ss_; k <= se_; ++k) {
    absolute[k] = std::abs(coefficients[kZigZagTransposed[k]]) >> al_;
    // Magnitude 1 is new in this scan; a larger one was already non-zero and needs just a
    // correction bit.
    if (absolute[k] == 1) end_of_band = k + 1;
  }
  int run = 0;
  std::vector<uint8_t> pending;  // Correction bits of coefficients passed in the current run.
  for (int k = ss_; k <= se_; ++k) {
    const int32_t magnitude = absolute[k];
    if (magnitude == 0) {
      ++run;
      continue;
    }
    // Zero runs longer than 15 are cut by ZRL only while a new coefficient follows.
    while (run > 15 && k < end_of_band) {
      FlushRun();
      Symbol(0xF0);
      run -= 16;
      // The decoder reads these bits while passing over the sixteen zeros, so they follow the 0xF0
      // code.
      for (uint8_t bit : pending) Bits(bit, 1);
      pending.clear();
    }
    if (magnitude > 1) {
      pending.push_back(static_cast<uint8_t>(magnitude & 1));
      continue;
    }
    FlushRun();
    Symbol((run << 4) | 1);
    Bits(coefficients[kZigZagTransposed[k]] < 0 ? 0 : 1, 1);
    for (uint8_t bit : pending) Bits(bit, 1);
    pending.clear();
    run = 0;
  }
  if (run > 0 || !pending.empty()) {
    ++eob_run_;
    // These bits wait until FlushRun has written the run's symbol, and stay in block order.
    corrections_.insert(corrections_.end(), pending.begin(), pending.end());
    // Keeps the held-back bits within what a caller reserves room for.
    if (eob_run_ == 0x7FFF || corrections_.size() > 937) FlushRun();
  }
}

void ProgressiveCoder::Finish() { FlushRun(); }

}  // namespace kit::jpeg
#endif
