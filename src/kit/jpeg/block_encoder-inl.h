// The sequential block coder for each target (see block_encoder.h), inline so that a caller
// compiled for the same target can fuse it with the transform. Scalar code: the newer
// instruction sets count trailing zeros, shift and mask in one instruction each, and the sizes of
// values come from kValueSizes. Included inside the namespace of each target; no include guard.

// The bit count of the magnitude of `value`, which lies within 16 bits of either sign.
HWY_INLINE uint32_t SizeOf(int32_t value) {
  const auto index = static_cast<uint32_t>(value + kSizedRange);
  if (index < kValueSizes.size.size()) [[likely]]
    return kValueSizes.size[index];
  const auto magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
  return static_cast<uint32_t>(32 - std::countl_zero(magnitude));
}

// A value as coded (T.81 F.1.2.1), `code` of `length` bits before its size's extra bits, which
// for a negative value are the ones' complement of its magnitude. `value` is not zero.
HWY_INLINE void PutCoded(BitWriter& writer, int32_t value, const HuffmanEncodeTable& table,
                         uint32_t run) {
  const int32_t sign = value >> 31;
  const auto index = static_cast<uint32_t>(value + kSizedRange);
  if (index < kValueSizes.size.size()) [[likely]] {
    const uint32_t size = kValueSizes.size[index];
    const uint32_t extra = static_cast<uint32_t>(value + sign) & ((1u << size) - 1);
    const uint32_t symbol = (run << 4) | size;
    writer.Put(table.sized_code[symbol] | extra, table.sized_length[symbol]);
    return;
  }
  // Only the whole range's end has a size of 16, which spills into the run's bits of the symbol as
  // in the reference coder.
  const uint32_t size = SizeOf(value);
  const uint32_t extra = static_cast<uint32_t>(value + sign) & ((1u << size) - 1);
  const uint32_t symbol = (run << 4) | size;
  writer.Put((static_cast<uint32_t>(table.code[symbol]) << size) | extra,
             static_cast<int>(table.length[symbol] + size));
}

// `writer` should be the caller's local copy, which stays in registers.
HWY_INLINE void CodeBlock(BitWriter& writer, const int16_t* coefficients, uint64_t nonzero,
                          int32_t& dc_predictor, const HuffmanEncodeTable& dc,
                          const HuffmanEncodeTable& ac) {
  {
    // Without a branch for the frequent zero difference, whose size is 0.
    const int32_t difference = coefficients[0] - dc_predictor;
    dc_predictor = coefficients[0];
    const int32_t sign = difference >> 31;
    const uint32_t size = SizeOf(difference);
    const uint32_t extra = static_cast<uint32_t>(difference + sign) & ((1u << size) - 1);
    writer.Put((static_cast<uint32_t>(dc.code[size]) << size) | extra,
               static_cast<int>(dc.length[size] + size));
  }
  // Each step takes the lowest position left: clearing it is the only work that one step must
  // finish before the next can start.
  uint64_t mask = nonzero & ~uint64_t{1};
  uint32_t after = 1;  // One past the last position coded.
  while (mask != 0) {
    const auto position = static_cast<uint32_t>(std::countr_zero(mask));
    mask &= mask - 1;
    uint32_t run = position - after;
    after = position + 1;
    if (run > 15) [[unlikely]] {
      for (; run > 15; run -= 16) writer.Put(ac.code[0xF0], ac.length[0xF0]);
    }
    PutCoded(writer, coefficients[kZigZagTransposed[position]], ac, run);
  }
  if (after != 64) writer.Put(ac.code[0], ac.length[0]);
}
