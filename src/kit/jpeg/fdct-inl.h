// The forward transform and quantisation of one block for each target (see fdct.h), inline so
// that a caller compiled for the same target can fuse it with what follows. Included inside the
// namespace of each target, with `hn` defined; no include guard.

#include "kit/jpeg/fdct_1d-inl.h"
#include "kit/jpeg/transpose-inl.h"

#if HWY_TARGET == HWY_SCALAR

HWY_INLINE uint64_t ForwardDctBlock(const int16_t* samples, ptrdiff_t stride,
                                    const ForwardQuantTable& table, int16_t* coefficients) {
  return ForwardDctQuantiseScalar(samples, stride, table, coefficients);
}

#else

// Divides by the quantiser, rounding half away from zero, for 8 or 4 coefficients left in 32-bit
// lanes. Rounding to nearest and truncation are both symmetric, so adding a half of the product's
// sign and truncating gives what the magnitude would, with the sign given back.
template <class DF>
HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> Quantise(DF df, hn::Vec<DF> value,
                                                    const float* reciprocal) {
  const hn::RebindToSigned<DF> d32;
  const auto scaled = hn::Mul(value, hn::Load(df, reciprocal));
  return hn::ConvertTo(d32, hn::Add(scaled, hn::CopySignToAbs(hn::Set(df, 0.5f), scaled)));
}

// The mask of the stored coefficients in zig-zag order (see NonZeroMask).
HWY_INLINE uint64_t ZigZagMask(const int16_t* coefficients) {
  const hn::Full128<int8_t> d8;
  const hn::Full128<int16_t> d16;
  const hn::Rebind<int8_t, decltype(d16)> d8_half;
  // One byte per coefficient, non-zero where the coefficient is: saturation keeps it so.
  hn::Vec<decltype(d8)> transposed[4];
  for (int c = 0; c < 4; ++c) {
    const auto low = hn::DemoteTo(d8_half, hn::LoadU(d16, coefficients + 16 * c));
    const auto high = hn::DemoteTo(d8_half, hn::LoadU(d16, coefficients + 16 * c + 8));
    transposed[c] = hn::Combine(d8, high, low);
  }
  uint8_t bytes[8];
  for (int o = 0; o < 4; ++o) {
    auto zigzag = hn::Zero(d8);
    for (int c = 0; c < 4; ++c) {
      zigzag = hn::Or(zigzag, hn::TableLookupBytesOr0(
                                  transposed[c], hn::Load(d8, kZigZagByteLookups.bytes[c][o])));
    }
    hn::StoreMaskBits(d8, hn::Ne(zigzag, hn::Zero(d8)), bytes + 2 * o);
  }
  uint64_t mask;
  std::memcpy(&mask, bytes, sizeof(mask));
  return mask;
}

#if KIT_JPEG_WIDE
HWY_INLINE uint64_t ForwardDctBlock(const int16_t* samples, ptrdiff_t stride,
                                    const ForwardQuantTable& table, int16_t* coefficients) {
  const hn::Rebind<float, DWide> df;
  const hn::Rebind<int16_t, DWide> d16;
  const DWide d32;
  using VF = hn::Vec<decltype(df)>;
  auto mul = [&](VF v, float c) { return hn::Mul(v, hn::Set(df, c)); };
  VF rows[8];
  VF work[8];
  for (int y = 0; y < 8; ++y) {
    rows[y] = hn::ConvertTo(df, hn::PromoteTo(d32, hn::LoadU(d16, samples + y * stride)));
  }
  fdct::Transform(rows, work, mul);
  VWide bits[8];
  for (int i = 0; i < 8; ++i) bits[i] = hn::BitCast(d32, work[i]);
  Transpose8(bits);
  for (int i = 0; i < 8; ++i) rows[i] = hn::BitCast(df, bits[i]);
  fdct::Transform(rows, work, mul);
  // Rows u and u + 1 are quantised and stored together, then narrowed to one byte per
  // coefficient, non-zero where the coefficient is (saturation keeps it so), in both halves of a
  // vector: each half gathers its 16 zig-zag positions by byte lookups within it.
  const hn::Repartition<int16_t, DWide> d16x16;
  const hn::Repartition<int8_t, DWide> d8x32;
  const hn::Half<decltype(d8x32)> d8x16;
  hn::Vec<decltype(d8x32)> bytes[4];
  for (int u = 0; u < 8; u += 2) {
    const auto first = hn::DemoteTo(d16, Quantise(df, work[u], table.reciprocal.data() + u * 8));
    const auto second =
        hn::DemoteTo(d16, Quantise(df, work[u + 1], table.reciprocal.data() + u * 8 + 8));
    const auto pair = hn::Combine(d16x16, second, first);
    hn::StoreU(pair, d16x16, coefficients + u * 8);
    const auto narrow = hn::DemoteTo(d8x16, pair);
    bytes[u / 2] = hn::Combine(d8x32, narrow, narrow);
  }
  uint8_t mask_bytes[8];
  for (int o = 0; o < 4; o += 2) {
    auto zigzag = hn::Zero(d8x32);
    for (int c = 0; c < 4; ++c) {
      zigzag = hn::Or(zigzag, hn::TableLookupBytesOr0(
                                  bytes[c], hn::Load(d8x32, kZigZagByteLookups.bytes[c][o])));
    }
    hn::StoreMaskBits(d8x32, hn::Ne(zigzag, hn::Zero(d8x32)), mask_bytes + 2 * o);
  }
  uint64_t mask;
  std::memcpy(&mask, mask_bytes, sizeof(mask));
  return mask;
}
#else
using DF = hn::FixedTag<float, 4>;
using VF = hn::Vec<DF>;

HWY_INLINE uint64_t ForwardDctBlock(const int16_t* samples, ptrdiff_t stride,
                                    const ForwardQuantTable& table, int16_t* coefficients) {
  const DF df;
  const hn::Rebind<int32_t, DF> d32;
  const hn::Rebind<int16_t, DF> d16;
  auto mul = [&](VF v, float c) { return hn::Mul(v, hn::Set(df, c)); };
  // Pass over the rows y, for pixel columns in two halves: pass1[half][v] is frequency v.
  VF pass1[2][8];
  for (int half = 0; half < 2; ++half) {
    VF in[8];
    for (int y = 0; y < 8; ++y) {
      in[y] =
          hn::ConvertTo(df, hn::PromoteTo(d32, hn::LoadU(d16, samples + y * stride + half * 4)));
    }
    fdct::Transform(in, pass1[half], mul);
  }
  VF columns[2][8];  // columns[vhalf][x]: frequencies 4 vhalf + 0..3 of pixel column x.
  for (int xhalf = 0; xhalf < 2; ++xhalf) {
    for (int vhalf = 0; vhalf < 2; ++vhalf) {
      VF a = pass1[xhalf][vhalf * 4 + 0];
      VF b = pass1[xhalf][vhalf * 4 + 1];
      VF c = pass1[xhalf][vhalf * 4 + 2];
      VF d = pass1[xhalf][vhalf * 4 + 3];
      Transpose4(a, b, c, d);
      columns[vhalf][xhalf * 4 + 0] = a;
      columns[vhalf][xhalf * 4 + 1] = b;
      columns[vhalf][xhalf * 4 + 2] = c;
      columns[vhalf][xhalf * 4 + 3] = d;
    }
  }
  for (int vhalf = 0; vhalf < 2; ++vhalf) {
    VF out[8];
    fdct::Transform(columns[vhalf], out, mul);
    for (int u = 0; u < 8; ++u) {
      const int index = u * 8 + vhalf * 4;
      hn::StoreU(hn::DemoteTo(d16, Quantise(df, out[u], table.reciprocal.data() + index)), d16,
                 coefficients + index);
    }
  }
  return ZigZagMask(coefficients);
}
#endif

#endif
