// The 8-point transform shared by the SIMD targets and the scalar form. Included inside the
// namespace of each target, so that its operations get that target's code; no include guard.

namespace fdct {

// The scaled transform of Arai, Agui and Nakajima in single precision: five multiplications per
// pass. Output k is the true coefficient times 8 cos(k pi / 16) sqrt(2) (1 for k = 0); the
// quantiser divides that factor out.
template <class T, class Mul>
inline void Transform(const T* d, T* out, Mul mul) {
  const T tmp0 = d[0] + d[7];
  const T tmp7 = d[0] - d[7];
  const T tmp1 = d[1] + d[6];
  const T tmp6 = d[1] - d[6];
  const T tmp2 = d[2] + d[5];
  const T tmp5 = d[2] - d[5];
  const T tmp3 = d[3] + d[4];
  const T tmp4 = d[3] - d[4];

  T tmp10 = tmp0 + tmp3;
  const T tmp13 = tmp0 - tmp3;
  T tmp11 = tmp1 + tmp2;
  T tmp12 = tmp1 - tmp2;
  out[0] = tmp10 + tmp11;
  out[4] = tmp10 - tmp11;
  const T z1 = mul(tmp12 + tmp13, 0.707106781f);
  out[2] = tmp13 + z1;
  out[6] = tmp13 - z1;

  tmp10 = tmp4 + tmp5;
  tmp11 = tmp5 + tmp6;
  tmp12 = tmp6 + tmp7;
  const T z5 = mul(tmp10 - tmp12, 0.382683433f);
  const T z2 = mul(tmp10, 0.541196100f) + z5;
  const T z4 = mul(tmp12, 1.306562965f) + z5;
  const T z3 = mul(tmp11, 0.707106781f);
  const T z11 = tmp7 + z3;
  const T z13 = tmp7 - z3;
  out[5] = z13 + z2;
  out[3] = z13 - z2;
  out[1] = z11 + z4;
  out[7] = z11 - z4;
}

}  // namespace fdct
