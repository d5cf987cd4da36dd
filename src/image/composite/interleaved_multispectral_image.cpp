/*
 * Draws a fluorescence source in display colours: the source scales its intensities into a raw
 * region of the destination, and MixFilterSets then rewrites those pixels in place. SetImage has
 * to come first, since it ties one filter set to each channel and fills the state the other
 * methods read. Format and size queries are forwarded to the source, while filter set names are
 * answered from the stored list.
 */
#include "image/composite/interleaved_multispectral_image.h"

#include <array>

#include "foundation/format.h"
#include "foundation/text_list.h"
#include "image/composite/whole_image.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

namespace {

constexpr size_t kFilterSets = 3;
constexpr int32_t kMixedChannels = 3;

using WeightTable = std::array<uint8_t, 256>;

// Entry v = v x weight, clamped to 0..255 (the upper bound first) and truncated.
WeightTable MakeTable(float weight) {
  // With weight 1.5, entry 100 holds 150 and entry 200 holds 255, as 300 is clamped. A negative
  // weight gives all zeros. Clamping before the cast matters, since converting an out-of-range
  // float to uint8_t is undefined.
  WeightTable table{};
  for (size_t v = 0; v < table.size(); ++v) {
    float value = static_cast<float>(v) * weight;
    value = value > 255.0f ? 255.0f : value;
    value = value < 0.0f ? 0.0f : value;
    table[v] = static_cast<uint8_t>(value);
  }
  return table;
}

// The colour component is applied first and rounded to an index, and the weight follows through
// the table. Component 0.5 with intensity 200 reads entry 100, which is 150 at weight 1.5.
uint8_t LookUp(const WeightTable& table, float component, float intensity) {
  const int32_t index = qvxRound(component * intensity);
  // A colour component outside [0, 1] reaches past the table.
  if (index < 0 || index >= static_cast<int32_t>(table.size())) {
    throw qvxException(qvxErrorCode::kInvalidParameter, "qvxBuffer::GetPointer");
  }
  return table[static_cast<size_t>(index)];
}

void AddSaturating(uint8_t& sum, uint8_t value) {
  // The sum is formed in int, so 200 + 100 is capped at 255 rather than wrapping to 44.
  sum = static_cast<uint8_t>(std::min(255, sum + value));
}

}  // namespace

void qvxInterleavedMultiSpectralImage::SetImage(std::unique_ptr<qvxImage>&& source,
                                                std::vector<qvxFilterSet> filter_sets) {
  // The old source goes before the new one is checked, so a failed call leaves the image without a
  // source, also when the argument is null.
  Close();
  if (!source) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            "qvxInterleavedMultiSpectralImage::SetImage");
  }
  const int32_t channels = source->GetNoChannels();
  if (filter_sets.size() != static_cast<size_t>(channels)) {
    throw qvxException(
        qvxErrorCode::kInvalidParameter,
        qvxFormat("The number of wavelengths provided (%d) does not match the number of image "
                  "channels (%d)",
                  static_cast<int>(filter_sets.size()), channels),
        true);
  }
  const qvxRect bounds = source->GetPhysicalBounds();
  filter_sets_ = std::move(filter_sets);
  SetPixelSize(source->GetPixelSize());
  physical_bounds_ = bounds;
  // Moved only now: the size and bounds above are still read through the pointer, and a failed
  // count check must leave it with the caller.
  source_ = qvxInnerImage(std::move(source));
  SetMetadata(qvxImageKey::kNoSubImages, channels);
  SetInitialised();
}

void qvxInterleavedMultiSpectralImage::MixFilterSets(qvxRawBufferImage& image, qvxRect rect,
                                                     const qvxOptions& options) const {
  const qvxPixelFormat format = image.GetPixelFormat();
  if (format.GetBytesPerChannel() != 1) {
    throw qvxImageException(
        qvxImageErrorCode::kUnsupportedFile,
        qvxFormat("Unsupported bit-depth (%d)", static_cast<int>(format.bits_per_channel)));
  }
  // SetImage accepts any number of filter sets that matches the source's channels; the limit of
  // three is enforced only here, when pixels are mixed.
  if (filter_sets_.size() != kFilterSets) {
    throw qvxImageException(
        qvxImageErrorCode::kUnsupportedFile,
        qvxFormat("Unsupported number of filter sets (%d)", static_cast<int>(filter_sets_.size())));
  }
  // Three bytes of each pixel are read and written; fewer channels would reach past the pixel.
  if (image.GetNoChannels() < kMixedChannels) {
    throw qvxImageException(
        qvxImageErrorCode::kUnsupportedFile,
        qvxFormat("Unsupported number of channels (%d)", static_cast<int>(image.GetNoChannels())));
  }
  // The weights hold for the whole call, so each table is built once and the pixel loop needs only
  // lookups. A missing "subimage0" counts as weight 1, while an explicit 0 removes that filter
  // set's contribution.
  std::array<WeightTable, kFilterSets> tables;
  for (size_t k = 0; k < kFilterSets; ++k) {
    const qvxVariant weight = options.Get(qvxFormat("subimage%d", static_cast<int>(k)));
    tables[k] = MakeTable(weight.IsEmpty() ? 1.0f : weight.ToFloat());
  }
  // Any order other than kRgb is taken as blue first; green is byte 1 either way.
  const bool rgb = format.channel_order == qvxChannelOrder::kRgb;
  const size_t red = rgb ? 0 : 2;
  const size_t blue = rgb ? 2 : 0;
  // The step is the full pixel size, so with a fourth channel its byte is skipped and keeps its
  // value.
  const size_t step = static_cast<size_t>(format.GetBytesPerPixel());
  // Only the destination rectangle: the write image may be the whole destination.
  rect = qvxIntersect(rect, image.GetBounds());
  if (rect.IsEmpty()) return;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint8_t* pixel = image.GetPixelAddress({rect.left, y});
    for (int32_t x = rect.left; x < rect.right; ++x, pixel += step) {
      // All three intensities are copied before anything is written, because the results go back
      // into the same bytes. The order red, green, blue matches filter sets 0, 1 and 2.
      const std::array<float, kFilterSets> intensity{static_cast<float>(pixel[red]),
                                                     static_cast<float>(pixel[1]),
                                                     static_cast<float>(pixel[blue])};
      std::array<uint8_t, 3> out{};  // red, green, blue
      // For intensities 200, 100, 0 at weight 1, with set 0 coloured (1, 0, 0) and set 1 (0.5, 1,
      // 0), red becomes 200 + 50 = 250, green 100 and blue 0.
      for (size_t k = 0; k < kFilterSets; ++k) {
        const qvxFilterSet& f = filter_sets_[k];
        AddSaturating(out[0], LookUp(tables[k], f.red, intensity[k]));
        AddSaturating(out[1], LookUp(tables[k], f.green, intensity[k]));
        AddSaturating(out[2], LookUp(tables[k], f.blue, intensity[k]));
      }
      pixel[red] = out[0];
      pixel[1] = out[1];
      pixel[blue] = out[2];
    }
  }
}

int32_t qvxInterleavedMultiSpectralImage::GetNoChannels() const {
  // The flag stays set after Close, so this check covers an image that was never set, and Get
  // below covers one whose source is gone.
  CheckInitialised("GetNoChannels");
  return source_.Get(*this, "GetNoChannels").GetNoChannels();
}

uint64_t qvxInterleavedMultiSpectralImage::GetDataSize() const {
  return source_.Get(*this, "GetDataSize").GetDataSize();
}

qvxPixelFormatRanges qvxInterleavedMultiSpectralImage::GetCompatiblePixelFormats() const {
  return source_.Get(*this, "GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxInterleavedMultiSpectralImage::GetPixelFormat() const {
  CheckInitialised("GetPixelFormat");
  return source_.Get(*this, "GetPixelFormat").GetPixelFormat();
}

int32_t qvxInterleavedMultiSpectralImage::GetBitsPerChannel() const {
  CheckInitialised("GetBitsPerChannel");
  return source_.Get(*this, "GetBitsPerChannel").GetBitsPerChannel();
}

void qvxInterleavedMultiSpectralImage::ConvertTo(qvxWritableImage& destination,
                                                 const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  // Passes this image rather than the source, whose own conversion would deliver unmixed
  // intensities.
  qvxDrawWholeImage(*this, destination, options);
}

void qvxInterleavedMultiSpectralImage::ScaleFromROIToROI(qvxWritableImage& destination,
                                                         qvxRect source, qvxRect destination_rect,
                                                         const qvxOptions& options) {
  qvxImage& inner = source_.Get(*this, "ScaleFromROIToROI");
  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), destination_rect,
                                                 colour_manager_, {}, qvxEmptyOptions());
  inner.ScaleFromROIToROI(region.Buffer(), source, destination_rect, options);
  // Mixing must run once, after the source has drawn and before Finish: it reads the intensities
  // from the buffer and overwrites them, so a second pass would treat colours as intensities.
  MixFilterSets(region.Buffer(), destination_rect, options);
  region.Finish();
}

qvxVariant qvxInterleavedMultiSpectralImage::GetMetadata(const qvxPropertyKey& key,
                                                         const qvxOptions&) {
  // A "SubImage" attribute is handled before the key itself is looked at: index 1 gives the second
  // filter set's name whichever key carries it, and an index out of range gives an empty value.
  const qvxVariant attribute = key.GetAttribute("SubImage");
  if (attribute.HasValue()) {
    const int32_t index = attribute.ToInt();
    if (index < 0 || static_cast<size_t>(index) >= filter_sets_.size()) return {};
    return filter_sets_[static_cast<size_t>(index)].name;
  }
  if (key == qvxImageKey::kFilterSetName) {
    std::vector<std::string> names;
    for (const qvxFilterSet& f : filter_sets_) names.push_back(f.name);
    return qvxJoinDistinct(names);
  }
  // Answered from the count that SetImage recorded on this image, so the source is not asked for
  // its own.
  if (key == qvxImageKey::kNoSubImages) return qvxImage::GetMetadata(key, qvxEmptyOptions());
  return source_.Get(*this, "GetMetadata").GetMetadata(key, qvxEmptyOptions());
}

// Filter set names can still be read through GetMetadata afterwards, while keys passed on to the
// source fail with 1029.
void qvxInterleavedMultiSpectralImage::Close() { source_.Reset(); }
