// Highway compiles this file once for each instruction set.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/pixel_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "kit/dispatch.h"
#include "kit/pixel_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace kit {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void SwapRows(uint8_t* a, uint8_t* b, size_t bytes) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  for (; i + lanes <= bytes; i += lanes) {
    const auto va = hn::LoadU(d, a + i);
    hn::StoreU(hn::LoadU(d, b + i), d, a + i);
    hn::StoreU(va, d, b + i);
  }
  for (; i < bytes; ++i) std::swap(a[i], b[i]);
}

// The library's memcpy copies rows of a few kilobytes with a string instruction that some
// processors run slowly when source and destination sit alike within their pages, as rows of
// two images often do. Plain vector moves have no such case.
void CopyRow(const uint8_t* from, uint8_t* to, size_t bytes) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  if (bytes < lanes) {
    std::memcpy(to, from, bytes);
    return;
  }
  size_t i = 0;
  for (; i + 4 * lanes <= bytes; i += 4 * lanes) {
    const auto a = hn::LoadU(d, from + i);
    const auto b = hn::LoadU(d, from + i + lanes);
    const auto c = hn::LoadU(d, from + i + 2 * lanes);
    const auto e = hn::LoadU(d, from + i + 3 * lanes);
    hn::StoreU(a, d, to + i);
    hn::StoreU(b, d, to + i + lanes);
    hn::StoreU(c, d, to + i + 2 * lanes);
    hn::StoreU(e, d, to + i + 3 * lanes);
  }
  for (; i + lanes <= bytes; i += lanes) hn::StoreU(hn::LoadU(d, from + i), d, to + i);
  // The last vector ends at the end of the row, and may write some bytes again.
  if (i < bytes) hn::StoreU(hn::LoadU(d, from + bytes - lanes), d, to + bytes - lanes);
}

// Sample i of a row, its neighbours being `step` samples away.
template <typename Load>
int32_t SharpenSample(Load load, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                      size_t i, size_t step) {
  const int32_t around = load(above, i - step) + load(above, i) + load(above, i + step) +
                         load(row, i - step) + load(row, i + step) + load(below, i - step) +
                         load(below, i) + load(below, i + step);
  return (16 * load(row, i) - around + 4) >> 3;
}

// One row of 8- or 16-bit samples. The vector path widens to the next signed width, in which
// 16 * max + 4 and -8 * max fit, and narrows again with saturation.
template <typename Sample>
void SharpenRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width,
                int channels, uint8_t* out) {
  const size_t step = channels;
  const size_t end = static_cast<size_t>(width - 1) * step;
  size_t i = step;
#if HWY_TARGET != HWY_SCALAR
  using Wide = std::conditional_t<sizeof(Sample) == 1, int16_t, int32_t>;
  const hn::ScalableTag<Wide> dw;
  const hn::Rebind<Sample, decltype(dw)> ds;
  const size_t lanes = hn::Lanes(dw);
  const auto at = [&](const uint8_t* p, size_t k) {
    return hn::PromoteTo(dw, hn::LoadU(ds, reinterpret_cast<const Sample*>(p) + k));
  };
  for (; i + lanes <= end; i += lanes) {
    const auto around = hn::Add(hn::Add(hn::Add(at(above, i - step), at(above, i)),
                                        hn::Add(at(above, i + step), at(row, i - step))),
                                hn::Add(hn::Add(at(row, i + step), at(below, i - step)),
                                        hn::Add(at(below, i), at(below, i + step))));
    const auto sharp =
        hn::ShiftRight<3>(hn::Add(hn::Sub(hn::ShiftLeft<4>(at(row, i)), around), hn::Set(dw, 4)));
    hn::StoreU(hn::DemoteTo(ds, sharp), ds, reinterpret_cast<Sample*>(out) + i);
  }
#endif
  const auto load = [](const uint8_t* p, size_t k) {
    Sample v;
    std::memcpy(&v, p + sizeof(Sample) * k, sizeof(v));
    return static_cast<int32_t>(v);
  };
  constexpr int32_t kMax = std::numeric_limits<Sample>::max();
  for (; i < end; ++i) {
    const auto v =
        static_cast<Sample>(std::clamp(SharpenSample(load, above, row, below, i, step), 0, kMax));
    std::memcpy(out + sizeof(Sample) * i, &v, sizeof(v));
  }
}

void SharpenRow8(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width,
                 int channels, uint8_t* out) {
  SharpenRow<uint8_t>(above, row, below, width, channels, out);
}

void SharpenRow16(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width,
                  int channels, uint8_t* out) {
  SharpenRow<uint16_t>(above, row, below, width, channels, out);
}

}  // namespace HWY_NAMESPACE
}  // namespace kit
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit {

HWY_EXPORT(SwapRows);
HWY_EXPORT(CopyRow);
HWY_EXPORT(SharpenRow8);
HWY_EXPORT(SharpenRow16);

void SwapRows(uint8_t* a, uint8_t* b, size_t bytes) { KIT_DISPATCH(SwapRows)(a, b, bytes); }

void CopyRow(const uint8_t* from, uint8_t* to, size_t bytes) {
  KIT_DISPATCH(CopyRow)(from, to, bytes);
}

void SharpenRow8(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width,
                 int channels, uint8_t* out) {
  KIT_DISPATCH(SharpenRow8)(above, row, below, width, channels, out);
}

void SharpenRow16(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width,
                  int channels, uint8_t* out) {
  KIT_DISPATCH(SharpenRow16)(above, row, below, width, channels, out);
}

}  // namespace kit
#endif  // HWY_ONCE
