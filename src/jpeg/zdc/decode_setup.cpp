// The decode set-up after a frame header: MCU grid, the stream's colour from its own markers, and
// the output plan for the caller's image buffer.

#include <algorithm>

#include "jpeg/zdc/decoder.h"

namespace {

// Reads of the whole image, of entropy data after a header and at reduced scale count; parameter,
// table-only and thumbnail reads do not, so zdcPrepareDecode stops for them before it makes a
// plan.
bool IsPixelRead(ZdcIOType type) {
  const int t = static_cast<int>(type);
  return t == 2 || t == 3 || t == 6 || t == 7 || (t >= 14 && t <= 19);
}

// `factors` lists h and v in turn for each component, in frame order. The size test comes first,
// so the iterator cannot run past the list.
bool SamplingIs(const ZdcFrame& frame, std::initializer_list<int> factors) {
  if (frame.components.size() * 2 != factors.size()) return false;
  auto it = factors.begin();
  for (const ZdcComponent& component : frame.components) {
    if (component.h != *it++ || component.v != *it++) return false;
  }
  return true;
}

}  // namespace

// The strongest evidence wins: a single component is grey whatever the markers say, then the Adobe
// transform, then JFIF, then the component ids R, G, B. `fallback`, the caller's own description,
// counts only when these settle nothing.
ZdcColor zdcStreamColor(const JPEG_PROPERTIES& properties, const ZdcCodecState& state,
                        ZdcColor fallback) {
  const size_t count = state.frame.components.size();
  if (count == 1) return ZdcColor::kGrey;
  if (state.adobe_seen) {
    if (count == 3) return state.adobe_transform != 0 ? ZdcColor::kYCbCr : ZdcColor::kRgb;
    if (count == 4) return state.adobe_transform != 0 ? ZdcColor::kYcck : ZdcColor::kCmyk;
    return ZdcColor::kOther;
  }
  if (count == 3) {
    if (state.jfif_seen) return ZdcColor::kYCbCr;
    const auto& c = state.frame.components;
    if (c[0].id == 'R' && c[1].id == 'G' && c[2].id == 'B') return ZdcColor::kRgb;
    if (fallback == ZdcColor::kBgr) return ZdcColor::kRgb;  // Stored in RGB order.
    // Colours that cannot describe three components become YCbCr; RGB, YCbCr and kOther stand as
    // the caller gave them.
    return fallback == ZdcColor::kGrey || fallback == ZdcColor::kCmyk || fallback == ZdcColor::kYcck
               ? ZdcColor::kYCbCr
               : fallback;
  }
  if (count == 4) {
    return fallback == ZdcColor::kYcck || fallback == ZdcColor::kOther ? fallback : ZdcColor::kCmyk;
  }
  (void)properties;
  return ZdcColor::kOther;
}

// The table of conversions that a pixel read accepts. A YCbCr image passes here with any channel
// count, and an RGB stream has no path to grey.
bool zdcReadPairAllowed(ZdcColor stream, int components, ZdcColor image, int channels) {
  using enum ZdcColor;
  switch (stream) {
    case kGrey:
      return components == 1 && ((image == kGrey && channels == 1) ||
                                 ((image == kRgb || image == kBgr) && channels == 3) ||
                                 (image == kCmyk && channels == 4));
    case kRgb:
    case kBgr:
      return components == 3 && (((image == kRgb || image == kBgr) && channels == 3) ||
                                 (image == kCmyk && channels == 4));
    case kYCbCr:
      return components == 3 && ((image == kGrey && channels == 1) ||
                                 ((image == kRgb || image == kBgr) && channels == 3) ||
                                 (image == kCmyk && channels == 4) || image == kYCbCr);
    case kCmyk:
    case kYcck:
      return components == 4 && ((image == kCmyk && channels == 4) ||
                                 ((image == kRgb || image == kBgr) && channels == 3) ||
                                 (image == kGrey && channels == 1));
    case kOther:
      return image == kOther;
  }
  return false;
}

// Needs the frame header and the markers before it parsed, and `io_type`, `scale`, `region` and
// `non_interleaved` already set in the state. A refused pixel read leaves the previous
// `state.plan` in place, since the new one is stored only once complete.
ZdcStatus zdcPrepareDecode(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  ZdcFrame& frame = state.frame;
  if (frame.components.empty() || frame.components.size() > 255) return ZdcStatus::kErrorComp;
  frame.max_h = 1;
  frame.max_v = 1;
  for (const ZdcComponent& component : frame.components) {
    frame.max_h = std::max(frame.max_h, component.h);
    frame.max_v = std::max(frame.max_v, component.v);
  }
  // Rounded up, so a partial MCU at the edge counts: width 17 with max_h 2 gives (17 + 15) / 16 =
  // 2 MCUs.
  frame.mcus_per_row = (frame.width + 8 * frame.max_h - 1) / (8 * frame.max_h);
  frame.mcu_rows = (frame.height + 8 * frame.max_v - 1) / (8 * frame.max_v);
  for (ZdcComponent& component : frame.components) {
    // The true sample size, also rounded up, while the block counts cover whole MCUs. In a frame
    // 17 wide with max_h 2, a component with h 1 has 9 samples per row but 2 blocks, room for 16.
    component.width = (frame.width * component.h + frame.max_h - 1) / frame.max_h;
    component.height = (frame.height * component.v + frame.max_v - 1) / frame.max_v;
    component.blocks_wide = frame.mcus_per_row * component.h;
    component.blocks_high = frame.mcu_rows * component.v;
  }
  state.stream_color = zdcStreamColor(properties, state, properties.jpeg_color);
  // The working values that every read reports, whether it writes pixels or not.
  const ZdcColor image = properties.image_color;
  // True only for YCbCr and YCCK streams, and then not when the image is YCbCr or grey.
  const bool conversion =
      !(state.stream_color == ZdcColor::kRgb || state.stream_color == ZdcColor::kGrey ||
        state.stream_color == ZdcColor::kCmyk || state.stream_color == ZdcColor::kOther ||
        image == ZdcColor::kYCbCr || image == ZdcColor::kGrey);
  state.color_conversion = conversion ? 1 : 0;
  bool subsampled = false;
  for (const ZdcComponent& component : frame.components) {
    subsampled = subsampled || component.h != 1 || component.v != 1;
  }
  // Any factor other than 1 counts, even that of a lone component.
  state.upsampling = subsampled && image != ZdcColor::kYCbCr ? 1 : 0;
  if (!IsPixelRead(state.io_type)) return ZdcStatus::kSuccess;

  // The plan: which conversion turns these components into this buffer.
  const int components = static_cast<int>(frame.components.size());
  const int channels = properties.image_channels;
  if (!zdcReadPairAllowed(state.stream_color, components, image, channels)) {
    return ZdcStatus::kInvalidProperties;
  }
  ZdcOutputPlan plan;
  plan.stream_color = state.stream_color;
  plan.image_color = image;
  plan.channels = channels;
  const bool inks = state.stream_color == ZdcColor::kCmyk || state.stream_color == ZdcColor::kYcck;
  // Must come before the conversion branches: a YCCK stream read into RGB also has `conversion`
  // set and would otherwise be planned as YCCK to CMYK.
  if (inks && image != ZdcColor::kCmyk) {
    // Inks copied into red, green and blue would be a negative; they are turned into light.
    plan.kind = ZdcOutputKind::kInkToRgb;
    plan.byte_formula = properties.row_mode != 0 || state.non_interleaved;
    plan.inverted_inks = state.adobe_seen;
  } else if (image == ZdcColor::kYCbCr) {
    // Only the 2x1, 1x1, 1x1 layout matches packed pairs; a 2x2 stream is refused.
    if (!SamplingIs(frame, {2, 1, 1, 1, 1, 1})) return ZdcStatus::kInvalidProperties;
    // Two bytes a pixel hold the pairs; other pixel sizes take the components as they are.
    plan.kind = channels == 2 ? ZdcOutputKind::kPacked422 : ZdcOutputKind::kCopy;
  } else if (conversion && state.stream_color == ZdcColor::kYCbCr) {
    // Components in scans of their own are written channel by channel and converted once the
    // last is in, as bytes.
    const bool bytes = state.scale > 1 || properties.smooth_upsampling != 0 ||
                       properties.row_mode != 0 || state.non_interleaved;
    // Each of these cases goes through bytes; only a full-scale, interleaved read without
    // smoothing or row mode converts per MCU.
    plan.kind = bytes ? ZdcOutputKind::kYccBytes : ZdcOutputKind::kYccToRgb;
  } else if (conversion && state.stream_color == ZdcColor::kYcck) {
    plan.kind = ZdcOutputKind::kYcckToCmyk;
    plan.byte_formula = properties.row_mode != 0 || state.non_interleaved;
  } else if (components == 1 && channels == 1) {
    plan.kind = ZdcOutputKind::kGrey;
  } else {
    // Takes what is left, including a YCbCr stream read as grey, which has three components and so
    // misses the branch above.
    plan.kind = ZdcOutputKind::kCopy;
    plan.reverse = image == ZdcColor::kBgr && state.stream_color == ZdcColor::kRgb;
  }
  state.plan = plan;
  return state.writer.Prepare(properties, frame, plan, state.scale, state.region);
}
