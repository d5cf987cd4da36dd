// Outside Windows a bitmap is its header and a copy of its bits, which the scanning library
// reads through the handle.

#include "platform/bitmap.h"

#include <algorithm>
#include <vector>

struct qvxOsBitmap::State {
  qvxOsBitmapInfo info;
  std::vector<uint8_t> bits;
};

qvxOsBitmap::qvxOsBitmap(std::unique_ptr<State> state) : state_(std::move(state)) {}

qvxOsBitmap::~qvxOsBitmap() = default;

std::unique_ptr<qvxOsBitmap> qvxOsBitmap::Create(int32_t width, int32_t height,
                                                 std::span<const uint8_t> rows) {
  if (width < 1 || height < 1) return nullptr;
  auto state = std::make_unique<State>();
  state->bits.resize(static_cast<size_t>(qvxOsBitmapStride(width) * height));
  std::copy_n(rows.begin(), std::min(rows.size(), state->bits.size()), state->bits.begin());
  state->info.width = width;
  state->info.height = -height;
  state->info.bits = state->bits.data();
  return std::unique_ptr<qvxOsBitmap>(new qvxOsBitmap(std::move(state)));
}

void* qvxOsBitmap::Handle() const { return &state_->info; }
