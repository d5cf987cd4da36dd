// The 8-point transform shared by the SIMD targets and the scalar form. Included inside the
// namespace of each target, so that its operations get that target's code; no include guard.

namespace idct {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int32_t k0298631336 = 2446;
constexpr int32_t k0390180644 = 3196;
constexpr int32_t k0541196100 = 4433;
constexpr int32_t k0765366865 = 6270;
constexpr int32_t k0899976223 = 7373;
constexpr int32_t k1175875602 = 9633;
constexpr int32_t k1501321110 = 12299;
constexpr int32_t k1847759065 = 15137;
constexpr int32_t k1961570560 = 16069;
constexpr int32_t k2053119869 = 16819;
constexpr int32_t k2562915447 = 20995;
constexpr int32_t k3072711026 = 25172;

// One 8-point transform over values of any type with +, -, * and arithmetic shifts: `in` holds
// the coefficients of frequencies 0 to 7, `out` the samples, descaled by `shift`.
template <class T, class Mul, class Descale>
inline void Transform(const T* in, T* out, Mul mul, Descale descale) {
  T z2 = in[2];
  T z3 = in[6];
  T z1 = mul(z2 + z3, k0541196100);
  const T tmp2a = z1 + mul(z3, -k1847759065);
  const T tmp3a = z1 + mul(z2, k0765366865);
  const T tmp0a = mul(in[0] + in[4], 1 << kConstBits);
  const T tmp1a = mul(in[0] - in[4], 1 << kConstBits);
  const T tmp10 = tmp0a + tmp3a;
  const T tmp13 = tmp0a - tmp3a;
  const T tmp11 = tmp1a + tmp2a;
  const T tmp12 = tmp1a - tmp2a;

  T tmp0 = in[7];
  T tmp1 = in[5];
  T tmp2 = in[3];
  T tmp3 = in[1];
  z1 = tmp0 + tmp3;
  z2 = tmp1 + tmp2;
  z3 = tmp0 + tmp2;
  T z4 = tmp1 + tmp3;
  const T z5 = mul(z3 + z4, k1175875602);
  tmp0 = mul(tmp0, k0298631336);
  tmp1 = mul(tmp1, k2053119869);
  tmp2 = mul(tmp2, k3072711026);
  tmp3 = mul(tmp3, k1501321110);
  z1 = mul(z1, -k0899976223);
  z2 = mul(z2, -k2562915447);
  z3 = mul(z3, -k1961570560) + z5;
  z4 = mul(z4, -k0390180644) + z5;
  tmp0 = tmp0 + z1 + z3;
  tmp1 = tmp1 + z2 + z4;
  tmp2 = tmp2 + z2 + z3;
  tmp3 = tmp3 + z1 + z4;

  out[0] = descale(tmp10 + tmp3);
  out[7] = descale(tmp10 - tmp3);
  out[1] = descale(tmp11 + tmp2);
  out[6] = descale(tmp11 - tmp2);
  out[2] = descale(tmp12 + tmp1);
  out[5] = descale(tmp12 - tmp1);
  out[3] = descale(tmp13 + tmp0);
  out[4] = descale(tmp13 - tmp0);
}

// The same transform as sums of products, each sample a weighted sum of the eight inputs: the
// even samples' part from inputs 0, 2, 4, 6, the odd part from 1, 3, 5, 7, with the weights that
// the steps above multiply out to. kEvenWeights[k] gives the even part of outputs k and 7 - k
// (weights of inputs 0, 2, 4, 6), kOddWeights[k] the odd part, added for output k and subtracted
// for 7 - k (weights of inputs 1, 3, 5, 7). Integer sums and products are the same modulo 2^32
// however they are grouped, so these give the bits of Transform, wrapping included, and each
// weight fits 16 bits, as paired 16-bit multiply-adds take them.
constexpr int32_t kEvenWeights[4][4] = {
    {1 << kConstBits, k0541196100 + k0765366865, 1 << kConstBits, k0541196100},
    {1 << kConstBits, k0541196100, -(1 << kConstBits), k0541196100 - k1847759065},
    {1 << kConstBits, -k0541196100, -(1 << kConstBits), k1847759065 - k0541196100},
    {1 << kConstBits, -k0541196100 - k0765366865, 1 << kConstBits, -k0541196100},
};
constexpr int32_t kOddWeights[4][4] = {
    {k1501321110 - k0899976223 - k0390180644 + k1175875602, k1175875602, k1175875602 - k0390180644,
     k1175875602 - k0899976223},
    {k1175875602, k3072711026 - k2562915447 - k1961570560 + k1175875602, k1175875602 - k2562915447,
     k1175875602 - k1961570560},
    {k1175875602 - k0390180644, k1175875602 - k2562915447,
     k2053119869 - k2562915447 - k0390180644 + k1175875602, k1175875602},
    {k1175875602 - k0899976223, k1175875602 - k1961570560, k1175875602,
     k0298631336 - k0899976223 - k1961570560 + k1175875602},
};

// The largest sum of the weights' magnitudes over the eight outputs: no output's sum of products
// exceeds it times the largest input magnitude.
constexpr int32_t WeightBound() {
  int32_t bound = 0;
  for (int k = 0; k < 4; ++k) {
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
      sum += (kEvenWeights[k][i] < 0 ? -kEvenWeights[k][i] : kEvenWeights[k][i]) +
             (kOddWeights[k][i] < 0 ? -kOddWeights[k][i] : kOddWeights[k][i]);
    }
    bound = sum > bound ? sum : bound;
  }
  return bound;
}
constexpr int32_t kWeightBound = WeightBound();
static_assert(kWeightBound == 61214);
}  // namespace idct
