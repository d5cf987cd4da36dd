// The 8-point transform shared by the SIMD targets and the scalar form. Included inside the
// namespace of each target, so that its operations get that target's code; no include guard.

namespace fdct {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// One 8-point transform; the first pass keeps kPass1Bits more bits, the second leaves the
// coefficients scaled by 8.
template <bool kFirst, class T, class Mul, class Shl, class Descale>
inline void Transform(const T* d, T* out, Mul mul, Shl shl, Descale descale) {
  const T tmp0 = d[0] + d[7];
  T tmp7 = d[0] - d[7];
  const T tmp1 = d[1] + d[6];
  T tmp6 = d[1] - d[6];
  const T tmp2 = d[2] + d[5];
  T tmp5 = d[2] - d[5];
  const T tmp3 = d[3] + d[4];
  T tmp4 = d[3] - d[4];
  const T tmp10 = tmp0 + tmp3;
  const T tmp13 = tmp0 - tmp3;
  const T tmp11 = tmp1 + tmp2;
  const T tmp12 = tmp1 - tmp2;
  constexpr int kEvenShift = kFirst ? 0 : kPass1Bits;
  constexpr int kOddShift = kFirst ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  if constexpr (kFirst) {
    out[0] = shl(tmp10 + tmp11);
    out[4] = shl(tmp10 - tmp11);
  } else {
    out[0] = descale(tmp10 + tmp11, kEvenShift);
    out[4] = descale(tmp10 - tmp11, kEvenShift);
  }
  T z1 = mul(tmp12 + tmp13, 4433);
  out[2] = descale(z1 + mul(tmp13, 6270), kOddShift);
  out[6] = descale(z1 + mul(tmp12, -15137), kOddShift);
  z1 = tmp4 + tmp7;
  T z2 = tmp5 + tmp6;
  T z3 = tmp4 + tmp6;
  T z4 = tmp5 + tmp7;
  const T z5 = mul(z3 + z4, 9633);
  tmp4 = mul(tmp4, 2446);
  tmp5 = mul(tmp5, 16819);
  tmp6 = mul(tmp6, 25172);
  tmp7 = mul(tmp7, 12299);
  z1 = mul(z1, -7373);
  z2 = mul(z2, -20995);
  z3 = mul(z3, -16069) + z5;
  z4 = mul(z4, -3196) + z5;
  out[7] = descale(tmp4 + z1 + z3, kOddShift);
  out[5] = descale(tmp5 + z2 + z4, kOddShift);
  out[3] = descale(tmp6 + z2 + z3, kOddShift);
  out[1] = descale(tmp7 + z1 + z4, kOddShift);
}
}  // namespace fdct
