// Pasting between raw buffer formats: channels are mapped at the source's depth, then the depth
// is changed through one table per paste; a change of channel order alone keeps the samples.

#include <cstring>
#include <vector>

#include "image/image_exception.h"
#include "image/raw_buffer_image.h"
#include "image/sample_access.h"

int qvxSampleBytes(const qvxPixelFormat& format, const char* operation) {
  const int32_t bytes = format.GetBytesPerChannel();
  if (bytes != 1 && bytes != 2) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            std::string("qvxRawBufferImage::") + operation);
  }
  return bytes;
}

namespace {

// Raw buffers hold up to three channels; four-channel pixels pass through as they are.
constexpr int kMaxChannels = 4;

// entry i = floor(i x 2^to / 2^from) for the values of the source depth, 0 above it.
std::vector<uint32_t> DepthTable(int source_bytes, uint32_t from_bits, uint32_t to_bits) {
  std::vector<uint32_t> table(size_t{1} << (8 * source_bytes), 0);
  const uint64_t values = uint64_t{1} << from_bits;
  for (uint64_t i = 0; i < values && i < table.size(); ++i) {
    table[i] = static_cast<uint32_t>((i << to_bits) >> from_bits);
  }
  return table;
}

}  // namespace

void qvxRawBufferImage::ConvertPixels(const qvxRawBufferImage& source, qvxRect rect) {
  const qvxPixelFormat& from = source.format_;
  const qvxPixelFormat& to = format_;
  const int from_bytes = qvxSampleBytes(from, "Paste");
  const int to_bytes = qvxSampleBytes(to, "Paste");
  const int from_channels = static_cast<int>(from.channels);
  const int to_channels = static_cast<int>(to.channels);
  if (from_channels < 1 || from_channels > kMaxChannels || to_channels < 1 ||
      to_channels > kMaxChannels) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxRawBufferImage::Paste");
  }
  // Another order with as many channels exchanges the first and third (RGB and BGR).
  const bool reorder = from.channel_order != to.channel_order;
  const bool swap = reorder && from_channels == to_channels && from_channels >= 3;
  const bool same_depth = from.bits_per_channel == to.bits_per_channel;
  // Only a change of order alone leaves the samples as they are; any other paste, one between
  // equal formats too, maps them through the depth table, which puts 0 for samples above the
  // declared depth.
  const bool through_table = !(reorder && same_depth);
  const bool identity_table = same_depth && to.bits_per_channel == 8u * uint32_t(to_bytes);
  const int64_t columns = rect.Width();
  const size_t from_step = size_t(from_bytes) * from_channels;
  const size_t to_step = size_t(to_bytes) * to_channels;

  if (same_depth && from_bytes == to_bytes && from_channels == to_channels && !swap &&
      (!through_table || identity_table)) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      std::memcpy(GetPixelAddress({rect.left, y}), source.GetPixelAddress({rect.left, y}),
                  size_t(columns) * to_step);
    }
    return;
  }

  const std::vector<uint32_t> depth =
      through_table ? DepthTable(from_bytes, from.bits_per_channel, to.bits_per_channel)
                    : std::vector<uint32_t>{};
  uint32_t in[kMaxChannels] = {};
  uint32_t out[kMaxChannels] = {};
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* s = source.GetPixelAddress({rect.left, y});
    uint8_t* d = GetPixelAddress({rect.left, y});
    for (int64_t x = 0; x < columns; ++x, s += from_step, d += to_step) {
      for (int c = 0; c < from_channels; ++c) in[c] = qvxReadSample(s + c * from_bytes, from_bytes);
      if (to_channels == from_channels) {
        for (int c = 0; c < to_channels; ++c) out[c] = in[c];
        if (swap) std::swap(out[0], out[2]);
      } else if (from_channels < to_channels) {
        // Grey into colour: the first sample in every channel, two-channel sources too.
        for (int c = 0; c < to_channels; ++c) out[c] = in[0];
      } else if (to_channels == 1 && from_channels == 3) {
        // The grey weights apply to the memory channels whatever their order says.
        float grey = 0.6f * static_cast<float>(in[1]);
        grey += 0.1f * static_cast<float>(in[0]);
        grey += 0.3f * static_cast<float>(in[2]);
        out[0] = static_cast<uint32_t>(grey);
      } else {
        // Into fewer channels otherwise: the channels they share.
        for (int c = 0; c < to_channels; ++c) out[c] = in[c];
      }
      for (int c = 0; c < to_channels; ++c) {
        const uint32_t value = !through_table ? out[c] : out[c] < depth.size() ? depth[out[c]] : 0;
        qvxWriteSample(d + c * to_bytes, to_bytes, value);
      }
    }
  }
}
