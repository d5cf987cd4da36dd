#include "kit/jpeg/mcu_encoder.h"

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
  alignas(32) int16_t coefficients[64];
  for (int mcu = first; mcu < first + count; ++mcu) {
    for (size_t b = 0; b < block_count; ++b) {
      const McuBlock& block = blocks[b];
      const uint64_t nonzero = ForwardDctBlock(block.samples + mcu * block.step, block.stride,
                                               *block.quant, coefficients);
      CodeBlock(writer, coefficients, nonzero, predictors[block.component], *block.dc, *block.ac);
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
