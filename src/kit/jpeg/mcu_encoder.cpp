#include "kit/jpeg/mcu_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kit/jpeg/mcu_encoder.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kit/dispatch.h"
#include "kit/jpeg/block_encoder.h"
#include "kit/jpeg/tables.h"

HWY_BEFORE_NAMESPACE();
namespace kit::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
#include "kit/jpeg/block_encoder-inl.h"
#include "kit/jpeg/fdct-inl.h"

void EncodeMcusTarget(BitWriter& output, const McuBlock* blocks, size_t block_count,
                      int32_t* dc_predictors, int first, int count) {
  // Local copies stay in registers: the byte stores could alias the caller's.
  BitWriter writer = output;
  int32_t predictors[4];
  std::memcpy(predictors, dc_predictors, sizeof(predictors));
  // The blocks of an MCU are all transformed before any is coded: the transforms, each a chain of
  // dependent vector operations, then overlap one another instead of waiting behind the coder.
  constexpr size_t kGroup = 16;
  alignas(32) int16_t coefficients[kGroup][64];
  uint64_t nonzero[kGroup];
  for (int mcu = first; mcu < first + count; ++mcu) {
    for (size_t start = 0; start < block_count; start += kGroup) {
      const size_t end = std::min(block_count, start + kGroup);
      for (size_t b = start; b < end; ++b) {
        const McuBlock& block = blocks[b];
        nonzero[b - start] = ForwardDctBlock(block.samples + mcu * block.step, block.stride,
                                             *block.quant, coefficients[b - start]);
      }
      for (size_t b = start; b < end; ++b) {
        const McuBlock& block = blocks[b];
        CodeBlock(writer, coefficients[b - start], nonzero[b - start], predictors[block.component],
                  *block.dc, *block.ac);
      }
    }
  }
  std::memcpy(dc_predictors, predictors, sizeof(predictors));
  output = writer;
}

}  // namespace HWY_NAMESPACE
}  // namespace kit::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kit::jpeg {

HWY_EXPORT(EncodeMcusTarget);

void EncodeMcus(BitWriter& writer, std::span<const McuBlock> blocks,
                std::span<int32_t, 4> dc_predictors, int first, int count) {
  KIT_DISPATCH(EncodeMcusTarget)
  (writer, blocks.data(), blocks.size(), dc_predictors.data(), first, count);
}

}  // namespace kit::jpeg
#endif
