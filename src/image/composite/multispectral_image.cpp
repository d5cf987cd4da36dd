/*
 * Draws the selected channels into one picture and answers questions about the set from its
 * members. ScaleFromROIToROI and Resize first collect the non-null channels of non-zero weight and
 * note whether one is in the base group; then each channel draws itself, ApplySubImageLUT scales
 * the result, and Max merges it into its group. The overlay is laid on last. Formats and ConvertTo
 * depend on the first channel alone, so its slot must be filled.
 */
#include "image/composite/multispectral_image.h"

#include <algorithm>
#include <cmath>

#include "foundation/buffer.h"
#include "foundation/format.h"
#include "foundation/text_list.h"
#include "image/composite/frame_mapping.h"
#include "image/composite/scaling_clip.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

namespace {

constexpr std::string_view kSubImage = "SubImage";

// The index form wins over the name form: for channel 2, subimage2 is tried first, and the filter
// set name is fetched only when that is empty. An empty result lets the caller supply its own
// default. The index must be within the list.
qvxVariant Lookup(const qvxOptions& options, const char* indexed, const char* named, size_t index,
                  const std::vector<std::unique_ptr<qvxImage>>& images) {
  qvxVariant value = options.Get(qvxFormat(indexed, static_cast<int>(index)));
  if (value.IsEmpty() && images[index]) {
    const std::string name =
        images[index]->GetMetadata(qvxImageKey::kFilterSetName, qvxEmptyOptions()).ToString();
    value = options.Get(qvxFormat(named, name.c_str()));
  }
  return value;
}

// Returns the key stripped of its attribute, so that the channel receiving it does not apply the
// same index to its own children. The index is written only when the attribute is present, and its
// range is left to the callers to check.
std::optional<qvxPropertyKey> WithoutSubImage(const qvxPropertyKey& key, int32_t& index) {
  const qvxVariant attribute = key.GetAttribute(std::string(kSubImage));
  if (attribute.IsEmpty()) return std::nullopt;
  index = attribute.ToInt();
  qvxPropertyKey plain = key;
  plain.RemoveAttribute(std::string(kSubImage));
  return plain;
}

}  // namespace

float qvxMultiSpectralImage::GetSubImageWeight(size_t index, const qvxOptions& options) const {
  const qvxVariant value = Lookup(options, "subimage%d", "subimage(%s)", index, sub_images_);
  return value.IsEmpty() ? 1.0f : value.ToFloat();
}

float qvxMultiSpectralImage::GetSubImageWavelength(size_t index, const qvxOptions& options) const {
  const qvxVariant value =
      Lookup(options, "subimagewavelength%d", "subimagewavelength(%s)", index, sub_images_);
  return value.IsEmpty() ? wavelength_ : value.ToFloat();
}

void qvxMultiSpectralImage::ApplySubImageLUT(qvxWritableImage& image, float weight) {
  const qvxPixelFormat format = image.GetPixelFormat();
  const int32_t bytes = format.GetBytesPerChannel();
  const uint32_t bits = std::min<uint32_t>(format.bits_per_channel, 16);
  const uint32_t meaningful = 1u << bits;
  // The table covers each value the storage can hold, not just the meaningful ones. For 12 bits in
  // two-byte storage, entries 0 to 4095 are computed and 4096 to 65535 keep the zero set below.
  const size_t entries = bytes == 1 ? 256 : 65536;
  // A weight of 1 over samples that fill their storage maps every value to itself.
  if (weight == 1.0f && meaningful >= entries) return;
  const auto top = static_cast<float>(meaningful - 1);
  // At 8 bits and a weight of 1.5, sample 200 gives 300 and is held to 255, while 101 gives 151.5
  // and becomes 151.
  const auto entry = [&](uint32_t i) {
    // Clamped above first, then below, in single precision, then truncated.
    float v = static_cast<float>(i) * weight;
    v = v > top ? top : v;
    v = v < 0.0f ? 0.0f : v;
    return static_cast<uint32_t>(v);
  };
  qvxBuffer table(static_cast<uint64_t>(entries * (bytes == 1 ? 1 : 2)), "Subimage LUT");
  table.Zero();
  qvxLookupTable lut;
  if (bytes == 1) {
    uint8_t* bytes_out = table.GetPointer().Get();
    for (uint32_t i = 0; i < std::min<uint32_t>(meaningful, 256); ++i) {
      bytes_out[i] = static_cast<uint8_t>(entry(i));
    }
    lut.bytes = {bytes_out, entries};
  } else {
    auto* words = table.GetPointer().As<uint16_t>();
    for (uint32_t i = 0; i < std::min<uint32_t>(meaningful, 65536); ++i) {
      words[i] = static_cast<uint16_t>(entry(i));
    }
    lut.words = {words, entries};
  }
  // One table serves all three colours; lut only points into it, so table must outlive this call.
  image.ApplyLUTs(lut, lut, lut);
}

bool qvxMultiSpectralImage::InBaseGroup(size_t index) const {
  const int32_t mode =
      sub_images_[index]->GetMetadata(qvxImageKey::kIlluminationMode, qvxEmptyOptions()).ToInt();
  return mode == 0 || mode == 12 || mode == 16;
}

qvxImage& qvxMultiSpectralImage::FirstSubImage(std::string_view operation) const {
  if (sub_images_.empty() || !sub_images_.front()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            std::string(GetClassName()) + "::" + std::string(operation));
  }
  return *sub_images_.front();
}

qvxPixelFormatRanges qvxMultiSpectralImage::GetCompatiblePixelFormats() const {
  return FirstSubImage("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

void qvxMultiSpectralImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  FirstSubImage("ConvertTo").ConvertTo(destination, options);
}

void qvxMultiSpectralImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                              qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  // A copy, because the wavelength entry is rewritten for each channel and the caller's options
  // are const.
  qvxOptions channel_options = options;
  if (!qvxClipScaling(source, GetBounds(), destination_rect, destination.GetBounds())) return;
  const qvxSize size{static_cast<int32_t>(destination_rect.Width()),
                     static_cast<int32_t>(destination_rect.Height())};
  // Made when a second channel of a group needs somewhere to be drawn before it is combined.
  std::unique_ptr<qvxRawBufferImage> temporary;
  const auto scratch = [&] {
    if (!temporary) temporary = std::make_unique<qvxRawBufferImage>(size, kDefaultPixelFormat);
    return temporary.get();
  };
  // The destination itself accumulates when the request covers it all and it is a raw buffer.
  auto* raw_destination = dynamic_cast<qvxRawBufferImage*>(&destination);
  std::unique_ptr<qvxRawBufferImage> separate;
  qvxRawBufferImage* accumulator = raw_destination;
  if (!raw_destination || destination_rect != destination.GetBounds()) {
    separate = std::make_unique<qvxRawBufferImage>(size, kDefaultPixelFormat);
    accumulator = separate.get();
  }
  std::vector<std::pair<size_t, float>> selected;
  // Must be settled before drawing starts, since it decides the path of channels that come before
  // the first base one. When true, at least one channel is certain to fill the accumulator.
  bool any_base = false;
  for (size_t i = 0; i < sub_images_.size(); ++i) {
    if (!sub_images_[i]) continue;
    const float weight = GetSubImageWeight(i, options);
    if (weight == 0) continue;
    selected.emplace_back(i, weight);
    any_base = any_base || InBaseGroup(i);
  }
  // No channel will write the accumulator in this case, so it is cleared instead of passing on
  // whatever it held.
  if (selected.empty()) accumulator->Cls(qvxColor());
  const qvxRect bounds = GetPhysicalBounds();
  std::unique_ptr<qvxRawBufferImage> overlay;
  bool first_direct = true;
  // Worked case with illumination modes 0, 1, 12, 1: channel 0 is drawn into the accumulator, 1
  // into a new overlay, 2 into the scratch buffer and merged into the accumulator, 3 into the
  // scratch buffer and merged into the overlay. Without a base mode all channels take the direct
  // path and no overlay is made.
  for (const auto& [i, weight] : selected) {
    qvxImage& image = *sub_images_[i];
    // A channel placed elsewhere, or at another resolution, is asked for the part of its own
    // pixels that lies under the source's edges; one without physical extent has no place to
    // compare, and neither has this image without one, so it is asked for the source as it is.
    const qvxFrameMapping mapping(bounds, GetPixelSize(), image.GetPhysicalBounds(),
                                  image.GetPixelSize());
    const qvxRect shifted = mapping.Map(source);
    const bool direct = !any_base || InBaseGroup(i);
    qvxRawBufferImage* target = nullptr;
    qvxRawBufferImage* partner = nullptr;
    if (direct) {
      target = first_direct ? accumulator : scratch();
      partner = first_direct ? nullptr : accumulator;
      first_direct = false;
    } else if (!overlay) {
      overlay =
          std::make_unique<qvxRawBufferImage>(accumulator->GetPixelSize(), image.GetPixelFormat());
      target = overlay.get();
    } else {
      target = scratch();
      partner = overlay.get();
    }
    // These copies only serve to find out whether the channel covers the whole destination; the
    // drawing below still uses the full rectangles, which keeps the scale. Where it falls short,
    // the target is filled with the channel's background first, as the scratch buffer may still
    // hold the previous channel.
    qvxRect clipped_source = shifted;
    qvxRect clipped_destination = destination_rect;
    MapRectToRect(clipped_source, image.GetBounds(), clipped_destination, destination.GetBounds());
    if (clipped_destination != destination_rect) {
      target->Cls(qvxColor(image.GetMetadata(qvxImageKey::kBackgroundColor, options).ToDword()));
    }
    const float wavelength = GetSubImageWavelength(i, options);
    // A wavelength of 0 means none: the entry must go, or the channel would be drawn with the one
    // left by the channel before it or given by the caller.
    if (wavelength == 0) {
      if (auto it = channel_options.find(std::string_view("wavelength"));
          it != channel_options.end()) {
        channel_options.erase(it);
      }
    } else {
      channel_options["wavelength"] = wavelength;
    }
    image.ScaleFromROIToROI(*target, shifted, target->GetBounds(), channel_options);
    // The weight goes on before the merge, as it belongs to this channel alone: 200 at 0.5 gives
    // 100 and loses to a 120 already in the partner, where scaling afterwards would change both.
    ApplySubImageLUT(*target, weight);
    if (partner) partner->Max(*target, qvxEmptyOptions());
  }
  // Waits for the loop to end because a base channel may follow an overlaid one in the list.
  if (overlay) accumulator->Overlay(*overlay, qvxEmptyOptions());
  if (separate) separate->CopyToROI(destination, destination_rect.TopLeft(), qvxEmptyOptions());
}

// Groups channels as ScaleFromROIToROI does, but each one resizes itself to the whole destination:
// physical placement is not compared, and the caller's options go to the channels unchanged. The
// destination itself gathers the direct channels.
void qvxMultiSpectralImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  std::unique_ptr<qvxRawBufferImage> temporary;
  const auto scratch = [&]() -> qvxRawBufferImage& {
    if (!temporary) {
      temporary =
          std::make_unique<qvxRawBufferImage>(destination.GetPixelSize(), kDefaultPixelFormat);
    }
    return *temporary;
  };
  std::vector<std::pair<size_t, float>> selected;
  bool any_base = false;
  for (size_t i = 0; i < sub_images_.size(); ++i) {
    if (!sub_images_[i]) continue;
    const float weight = GetSubImageWeight(i, options);
    if (weight == 0) continue;
    selected.emplace_back(i, weight);
    any_base = any_base || InBaseGroup(i);
  }
  std::unique_ptr<qvxRawBufferImage> overlay;
  bool first_direct = true;
  for (const auto& [i, weight] : selected) {
    qvxImage& image = *sub_images_[i];
    if (!any_base || InBaseGroup(i)) {
      if (first_direct) {
        image.Resize(destination, options);
        ApplySubImageLUT(destination, weight);
        first_direct = false;
        continue;
      }
      qvxRawBufferImage& drawn = scratch();
      image.Resize(drawn, options);
      ApplySubImageLUT(drawn, weight);
      destination.Max(drawn, qvxEmptyOptions());
    } else if (!overlay) {
      overlay =
          std::make_unique<qvxRawBufferImage>(destination.GetPixelSize(), kDefaultPixelFormat);
      image.Resize(*overlay, options);
      ApplySubImageLUT(*overlay, weight);
    } else {
      qvxRawBufferImage& drawn = scratch();
      image.Resize(drawn, options);
      ApplySubImageLUT(drawn, weight);
      overlay->Max(drawn, qvxEmptyOptions());
    }
  }
  if (overlay) destination.Overlay(*overlay, qvxEmptyOptions());
}

qvxVariant qvxMultiSpectralImage::GetMetadata(const qvxPropertyKey& key,
                                              const qvxOptions& options) {
  if (sub_images_.empty()) return {};
  // Follows the drawing: colours are scaled by weight, merged by maximum within their group, and
  // the overlay group goes over the base. With no base channel the overlay colour stands alone.
  if (key == qvxImageKey::kBackgroundColor) {
    std::optional<qvxColor> base;
    std::optional<qvxColor> over;
    for (size_t i = 0; i < sub_images_.size(); ++i) {
      if (!sub_images_[i]) continue;
      const float weight = GetSubImageWeight(i, options);
      if (weight == 0) continue;
      const qvxColor colour =
          qvxColor(sub_images_[i]->GetMetadata(key, qvxEmptyOptions()).ToDword()).Scale(weight);
      std::optional<qvxColor>& group = InBaseGroup(i) ? base : over;
      if (group) {
        group->Max(colour);
      } else {
        group = colour;
      }
    }
    qvxColor result = base.value_or(qvxColor());
    if (over && !base) result = *over;
    if (over && base) result.Overlay(*over);
    return result.GetPackedRGB8();
  }
  int32_t index = 0;
  if (const auto plain = WithoutSubImage(key, index)) {
    if (index < 0 || static_cast<size_t>(index) >= sub_images_.size() || !sub_images_[index]) {
      return {};
    }
    return sub_images_[static_cast<size_t>(index)]->GetMetadata(*plain, qvxEmptyOptions());
  }
  if (key == qvxImageKey::kFocusTime || key == qvxImageKey::kScanTime ||
      key == qvxImageKey::kWriteTime) {
    // Stays empty when no channel has a value, which keeps unknown apart from a total of 0.
    qvxVariant sum;
    for (const auto& image : sub_images_) {
      if (!image) continue;
      const qvxVariant value = image->GetMetadata(key, options);
      if (value.HasValue()) sum = value.ToInt() + sum.ToInt();
    }
    return sum;
  }
  if (key == qvxImageKey::kFilterSetName) {
    std::vector<std::string> names;
    for (const auto& image : sub_images_) {
      if (!image) continue;
      const qvxVariant value = image->GetMetadata(key, qvxEmptyOptions());
      if (value.HasValue()) names.push_back(value.ToString());
    }
    return qvxJoinDistinct(names);
  }
  qvxVariant value = qvxImage::GetMetadata(key, options);
  if (value.IsEmpty() && sub_images_.front()) {
    value = sub_images_.front()->GetMetadata(key, qvxEmptyOptions());
  }
  return value;
}

// Afterwards GetMetadata answers each key with empty and FirstSubImage throws, even though the
// image still counts as initialised.
void qvxMultiSpectralImage::Close() { sub_images_.clear(); }

// With the attribute the named channel alone answers, and a bad index gives null. Without it, this
// image's own children come before those of the first channel.
qvxImage* qvxMultiSpectralImage::SubImage(const qvxPropertyKey& key) {
  int32_t index = 0;
  if (const auto plain = WithoutSubImage(key, index)) {
    if (index < 0 || static_cast<size_t>(index) >= sub_images_.size() || !sub_images_[index]) {
      return nullptr;
    }
    return sub_images_[static_cast<size_t>(index)]->SubImage(*plain);
  }
  if (qvxImage* child = qvxImage::SubImage(key)) return child;
  if (!sub_images_.empty() && sub_images_.front()) return sub_images_.front()->SubImage(key);
  return nullptr;
}
