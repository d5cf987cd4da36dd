/*
 * Resamples a window in two passes: for each destination row it blends source rows into one
 * intermediate row, then filters that row horizontally into the destination. CheckResize holds the
 * size and interpolation rules that the size query and the resize share, and LayoutOf divides the
 * caller's memory from the same inputs, so the size reported is the size demanded. Resize builds
 * both axis tables in that memory before the loop reads them. Equal sizes bypass the filters and
 * end in CopyRows, as Copy does.
 */
#include <algorithm>
#include <cstring>

#include "kit/arguments.h"
#include "kit/pixel_kernels.h"
#include "kit/pixels.h"
#include "kit/resize_kernels.h"
#include "kit/resize_plan.h"

namespace kit {
namespace {

constexpr size_t kAlignment = 64;

// Taps that each kernel consumes at once (see resize_kernels.cpp): pairs of 16-bit words for
// 8-bit samples, whole 128-bit vectors of one-channel rows.
int HorizontalPad(PixelType type) {
  switch (type) {
    case PixelType::kColor8:
      return 2;
    case PixelType::kMono8:
      return 8;
    case PixelType::kMono16:
      return 4;
    default:
      return 1;
  }
}
// BlendRows8 reads its rows two at a time, BlendRows16 one at a time.
int VerticalPad(PixelType type) { return BytesPerSample(type) == 1 ? 2 : 1; }

// Where each table sits in the working memory, after it has been aligned.
struct Layout {
  AxisShape x;
  AxisShape y;
  size_t x_bytes = 0;
  size_t y_bytes = 0;
  size_t rows_bytes = 0;
  size_t row_samples = 0;  // Of the intermediate row, with room for the padded taps.
  size_t Total() const {
    // The extra kAlignment pays for the bytes skipped to align the start, at most 63. Row samples
    // are counted as int32_t, though 8-bit images store int16_t and fill half of that part.
    return kAlignment + x_bytes + y_bytes + rows_bytes + row_samples * sizeof(int32_t);
  }
};

// Rounds up to a multiple of 64: 65 gives (65 + 63) / 64 * 64 = 128, while 0 and 64 stay as they
// are.
size_t AlignUp(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

Layout LayoutOf(PixelType type, Window window, int dst_width, int dst_height,
                Interpolation interpolation) {
  Layout layout;
  layout.x = ShapeOfAxis(interpolation, window.width, dst_width, HorizontalPad(type));
  layout.y = ShapeOfAxis(interpolation, window.height, dst_height, VerticalPad(type));
  layout.x_bytes = AlignUp(layout.x.Bytes(dst_width));
  layout.y_bytes = AlignUp(layout.y.Bytes(dst_height));
  layout.rows_bytes = AlignUp(sizeof(const uint8_t*) * layout.y.stride);
  // The slack covers loads that reach beyond the last tap: FilterRow8Color reads eight words for a
  // pair of taps but uses six of them.
  layout.row_samples =
      (static_cast<size_t>(layout.x.span) + layout.x.stride + 4) * Channels(type) + 8;
  return layout;
}

Status CheckResize(PixelType type, Window window, int dst_width, int dst_height,
                   Interpolation interpolation) {
  if (!IsPixelType(type)) return Status::kBadPixelType;
  if (window.width < 1 || window.height < 1 || window.width > kMaxSide ||
      window.height > kMaxSide || dst_width < 1 || dst_height < 1 || dst_width > kMaxSide ||
      dst_height > kMaxSide) {
    return Status::kBadSize;
  }
  if (!IsInterpolation(interpolation)) return Status::kBadInterpolation;
  if (interpolation == Interpolation::kSupersample &&
      (dst_width > window.width || dst_height > window.height)) {
    return Status::kBadInterpolation;
  }
  return Status::kOk;
}

void CopyRows(PixelType type, ConstView src, int x, int y, View dst) {
  const size_t bytes = static_cast<size_t>(dst.width) * BytesPerPixel(type);
  for (int row = 0; row < dst.height; ++row) {
    CopyRow(src.Row(y + row) + static_cast<size_t>(x) * BytesPerPixel(type), dst.Row(row), bytes);
  }
}

}  // namespace

Status ResizeBufferSize(PixelType type, Window window, int dst_width, int dst_height,
                        Interpolation interpolation, size_t& size) {
  if (const Status status = CheckResize(type, window, dst_width, dst_height, interpolation);
      status != Status::kOk) {
    return status;
  }
  size = LayoutOf(type, window, dst_width, dst_height, interpolation).Total();
  return Status::kOk;
}

Status Resize(PixelType type, ConstView src, Window window, View dst, Interpolation interpolation,
              std::span<uint8_t> work) {
  if (!IsPixelType(type)) return Status::kBadPixelType;
  if (const Status status = CheckView(type, src); status != Status::kOk) return status;
  if (const Status status = CheckView(type, dst); status != Status::kOk) return status;
  // Subtracting the offset, once it is known not to be negative, avoids the int overflow that
  // window.x + window.width could cause.
  if (window.x < 0 || window.y < 0 || window.width < 1 || window.height < 1 ||
      window.width > src.width - window.x || window.height > src.height - window.y) {
    return Status::kBadSize;
  }
  if (const Status status = CheckResize(type, window, dst.width, dst.height, interpolation);
      status != Status::kOk) {
    return status;
  }
  const Layout layout = LayoutOf(type, window, dst.width, dst.height, interpolation);
  // Working memory is demanded before the equal-size shortcut, so a null or short buffer fails
  // there too, although the copy does not use it.
  if (work.data() == nullptr) return Status::kNullPointer;
  if (work.size() < layout.Total()) return Status::kBadSize;

  if (window.width == dst.width && window.height == dst.height) {
    CopyRows(type, src, window.x, window.y, dst);
    return Status::kOk;
  }

  const auto start = reinterpret_cast<uintptr_t>(work.data());
  uint8_t* at = work.data() + (AlignUp(start) - start);
  const AxisTable xs = BuildAxis(interpolation, window.x, window.width, src.width, dst.width,
                                 layout.x, {at, layout.x_bytes});
  at += layout.x_bytes;
  const AxisTable ys = BuildAxis(interpolation, window.y, window.height, src.height, dst.height,
                                 layout.y, {at, layout.y_bytes});
  at += layout.y_bytes;
  auto* rows = reinterpret_cast<const uint8_t**>(at);
  at += layout.rows_bytes;
  auto* row = reinterpret_cast<int16_t*>(at);
  auto* wide_row = reinterpret_cast<int32_t*>(at);

  // Padded taps read past the computed samples, with a weight of 0.
  const int channels = Channels(type);
  const size_t samples = static_cast<size_t>(xs.span) * channels;
  if (BytesPerSample(type) == 1) {
    // BlendRows8 writes just the first `samples` entries, so one fill before the loop lasts for
    // every destination row.
    std::fill(row + samples, row + layout.row_samples, int16_t{0});
  } else {
    std::fill(wide_row + samples, wide_row + layout.row_samples, 0);
  }

  // The intermediate row begins at source column xs.lowest, and xs.first counts from there.
  const size_t offset = static_cast<size_t>(xs.lowest) * BytesPerPixel(type);
  for (int y = 0; y < dst.height; ++y) {
    const int top = ys.lowest + ys.first[y];
    // Taps that run past the last source row point at that row, which keeps the reads inside the
    // image. With a height of 10, top 8 and stride 4, the rows are 8, 9, 9, 9.
    for (int k = 0; k < ys.stride; ++k)
      rows[k] = src.Row(std::min(top + k, src.height - 1)) + offset;
    const int16_t* weights = ys.weights + static_cast<size_t>(y) * ys.stride;
    if (BytesPerSample(type) == 1) {
      BlendRows8(rows, weights, ys.stride, samples, row);
      FilterRow8(row, xs, dst.width, channels, dst.Row(y));
    } else {
      BlendRows16(rows, weights, ys.stride, samples, wide_row);
      FilterRow16(wide_row, xs, dst.width, channels, dst.Row(y));
    }
  }
  return Status::kOk;
}

Status Copy(PixelType type, ConstView src, View dst) {
  if (const Status status = CheckPair(type, src, dst); status != Status::kOk) return status;
  CopyRows(type, src, 0, 0, dst);
  return Status::kOk;
}

}  // namespace kit
