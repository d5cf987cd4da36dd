// Transpositions of 32-bit lanes, shared by the forward and inverse transforms: 8x8 for targets
// with 256-bit vectors, 4x4 for the others. Included inside the namespace of each target; no
// include guard.

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
#undef KIT_JPEG_WIDE
#define KIT_JPEG_WIDE 1
using DWide = hn::FixedTag<int32_t, 8>;
using VWide = hn::Vec<DWide>;

// Row i of `v` becomes column i.
HWY_INLINE void Transpose8(VWide* v) {
  const DWide d;
  const hn::Repartition<int64_t, DWide> d64;
  VWide t[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = hn::InterleaveLower(d, v[i], v[i + 1]);
    t[i + 1] = hn::InterleaveUpper(d, v[i], v[i + 1]);
  }
  VWide u[8];
  for (int i = 0; i < 8; i += 4) {
    const auto a = hn::BitCast(d64, t[i]);
    const auto b = hn::BitCast(d64, t[i + 1]);
    const auto c = hn::BitCast(d64, t[i + 2]);
    const auto e = hn::BitCast(d64, t[i + 3]);
    u[i] = hn::BitCast(d, hn::InterleaveLower(d64, a, c));
    u[i + 1] = hn::BitCast(d, hn::InterleaveUpper(d64, a, c));
    u[i + 2] = hn::BitCast(d, hn::InterleaveLower(d64, b, e));
    u[i + 3] = hn::BitCast(d, hn::InterleaveUpper(d64, b, e));
  }
  for (int i = 0; i < 4; ++i) {
    v[i] = hn::ConcatLowerLower(d, u[i + 4], u[i]);
    v[i + 4] = hn::ConcatUpperUpper(d, u[i + 4], u[i]);
  }
}
#else
#undef KIT_JPEG_WIDE
#define KIT_JPEG_WIDE 0
#if HWY_TARGET != HWY_SCALAR

// Rows a, b, c, d of a 4x4 square become its columns.
template <class V>
HWY_INLINE void Transpose4(V& a, V& b, V& c, V& d) {
  const hn::DFromV<V> d32;
  const hn::Repartition<int64_t, decltype(d32)> d64;
  const V t0 = hn::InterleaveLower(d32, a, b);
  const V t1 = hn::InterleaveLower(d32, c, d);
  const V t2 = hn::InterleaveUpper(d32, a, b);
  const V t3 = hn::InterleaveUpper(d32, c, d);
  a = hn::BitCast(d32, hn::InterleaveLower(d64, hn::BitCast(d64, t0), hn::BitCast(d64, t1)));
  b = hn::BitCast(d32, hn::InterleaveUpper(d64, hn::BitCast(d64, t0), hn::BitCast(d64, t1)));
  c = hn::BitCast(d32, hn::InterleaveLower(d64, hn::BitCast(d64, t2), hn::BitCast(d64, t3)));
  d = hn::BitCast(d32, hn::InterleaveUpper(d64, hn::BitCast(d64, t2), hn::BitCast(d64, t3)));
}
#endif
#endif
