#include "image/composite/sparse_image.h"

#include <algorithm>
#include <charconv>

#include "foundation/format.h"
#include "foundation/no_case.h"
#include "image/composite/frame_mapping.h"
#include "image/composite/scaling_clip.h"
#include "image/composite/uncovered_area.h"
#include "image/composite/whole_image.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

namespace {

constexpr std::string_view kSubImage = "SubImage";

bool Overlaps(const qvxRect& a, const qvxRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The number after `prefix` when the rest of the key is one.
std::optional<int32_t> NumberAfter(std::string_view key, std::string_view prefix) {
  if (!qvxStartsWithNoCase(key, prefix)) return std::nullopt;
  const std::string_view rest = key.substr(prefix.size());
  int32_t n = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (error != std::errc() || end != rest.data() + rest.size() || rest.empty()) return std::nullopt;
  return n;
}

qvxPropertyKey WithSubImage(const qvxPropertyKey& key, int32_t index) {
  qvxPropertyKey indexed = key;
  indexed.SetAttribute(std::string(kSubImage), index);
  return indexed;
}

uint8_t Median(std::vector<uint8_t>& values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return static_cast<uint8_t>((values[middle - 1] + values[middle]) / 2);
}

}  // namespace

qvxSparseImage::qvxSparseImage(std::vector<std::unique_ptr<qvxImage>> images) {
  std::vector<qvxPlacedImage> records;
  records.reserve(images.size());
  for (auto& image : images) {
    if (!image) {
      throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxSparseImage::qvxSparseImage");
    }
    const qvxRect bounds = image->GetPhysicalBounds();
    records.push_back({std::move(image), bounds});
  }
  BuildCaseView(std::move(records));
}

qvxSparseImage::~qvxSparseImage() { qvxSparseImage::Close(); }

void qvxSparseImage::BuildCaseView(std::vector<qvxPlacedImage> records) {
  // Everything is checked before the view changes, so a refused view stays as it was.
  if (records.empty()) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxSparseImage::BuildCaseView");
  }
  for (const qvxPlacedImage& record : records) {
    if (!record.image || record.image->GetPixelWidth() < 1 || record.image->GetPixelHeight() < 1) {
      throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxSparseImage::BuildCaseView");
    }
    if (record.bounds.IsEmpty()) {
      throw qvxImageException(qvxErrorCode::kInvalidParameter,
                              "all images in a case view must contain physical size data");
    }
  }
  Close();
  largest_lens_ = 0;
  finest_x_ = finest_y_ = 2147483647.0;
  names_.clear();
  physical_bounds_ = records.front().bounds;
  std::vector<qvxRect> placed;
  placed.reserve(records.size());
  for (qvxPlacedImage& placed_image : records) {
    Record& record = records_.emplace_back();
    record.image = std::move(placed_image.image);
    record.bounds = placed_image.bounds;
    qvxImage& image = *record.image;
    largest_lens_ = std::max(largest_lens_, image.GetMetadata(qvxImageKey::kLens, {}).ToFloat());
    record.x_resolution = static_cast<double>(record.bounds.Width()) / image.GetPixelWidth();
    record.y_resolution = static_cast<double>(record.bounds.Height()) / image.GetPixelHeight();
    finest_x_ = std::min(finest_x_, record.x_resolution);
    finest_y_ = std::min(finest_y_, record.y_resolution);
    physical_bounds_ = {std::min(physical_bounds_.left, record.bounds.left),
                        std::min(physical_bounds_.top, record.bounds.top),
                        std::max(physical_bounds_.right, record.bounds.right),
                        std::max(physical_bounds_.bottom, record.bounds.bottom)};
    if (const auto* stack = dynamic_cast<const qvxZStackImage*>(&image)) {
      for (int32_t z : stack->GetPlanes()) AddPlane(z);
    }
    CollectNames(image);
    placed.push_back(record.bounds);
  }
  SetPixelSize({qvxRound(physical_bounds_.Width() / finest_x_),
                qvxRound(physical_bounds_.Height() / finest_y_)});
  cells_ = qvxCaseViewCells(physical_bounds_, placed);
  SetInitialised();
}

void qvxSparseImage::CollectNames(qvxImage& image) {
  const int32_t count = image.GetMetadata(qvxImageKey::kNoSubImages, {}).ToInt();
  for (int32_t k = 0; k < count; ++k) {
    std::string name =
        image.GetMetadata(WithSubImage(qvxImageKey::kFilterSetName, k), {}).ToString();
    if (name.empty()) name = image.GetMetadata(WithSubImage(qvxImageKey::kTitle, k), {}).ToString();
    if (!name.empty() && std::find(names_.begin(), names_.end(), name) == names_.end()) {
      names_.push_back(std::move(name));
    }
  }
}

qvxOptions qvxSparseImage::TranslateOptions(const qvxOptions& options) const {
  qvxOptions translated = options;
  if (auto zindex = translated.find(std::string_view("zindex")); zindex != translated.end()) {
    if (!translated.Contains("physicalz")) {
      const int32_t index = zindex->second.ToInt();
      const bool inside = index >= 0 && static_cast<size_t>(index) < planes_.size();
      translated["physicalz"] = inside ? planes_[static_cast<size_t>(index)] : 0;
    }
    translated.erase(translated.find(std::string_view("zindex")));
  }
  for (const auto& [key, value] : options) {
    if (!qvxStartsWithNoCase(key, "subimage")) continue;
    if (qvxStartsWithNoCase(key, "subimage(") || qvxStartsWithNoCase(key, "subimagewavelength(")) {
      continue;
    }
    const bool wavelength = qvxStartsWithNoCase(key, "subimagew");
    const char* prefix = wavelength ? "subimagewavelength" : "subimage";
    const std::optional<int32_t> n = NumberAfter(key, prefix);
    if (!n || *n < 0 || static_cast<size_t>(*n) >= names_.size()) continue;
    translated.erase(translated.find(std::string_view(key)));
    translated[qvxFormat("%s(%s)", prefix, names_[static_cast<size_t>(*n)].c_str())] = value;
  }
  return translated;
}

qvxImage& qvxSparseImage::FirstImage(std::string_view operation) const {
  if (records_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxSparseImage::" + std::string(operation));
  }
  return *records_.front().image;
}

int32_t qvxSparseImage::GetNoChannels() const {
  return FirstImage("GetNoChannels").GetNoChannels();
}

uint64_t qvxSparseImage::GetDataSize() const {
  uint64_t size = 0;
  for (const Record& record : records_) size += record.image->GetDataSize();
  return size;
}

qvxPixelFormatRanges qvxSparseImage::GetCompatiblePixelFormats() const {
  CheckInitialised("GetCompatiblePixelFormats");
  return FirstImage("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxSparseImage::GetPixelFormat() const {
  return FirstImage("GetPixelFormat").GetPixelFormat();
}

int32_t qvxSparseImage::GetBitsPerChannel() const {
  int32_t bits = 8;
  for (const Record& record : records_) bits = std::max(bits, record.image->GetBitsPerChannel());
  return bits;
}

void qvxSparseImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  qvxDrawWholeImage(*this, destination, options);
}

void qvxSparseImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                       qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  FirstImage("ScaleFromROIToROI");
  // Each image is asked for the part of its own pixels that lies under the source's edges, so
  // that windows of every size and offset come out as crops of the whole view.
  const qvxRect request = qvxFrameMapping::PhysicalExtent(source, physical_bounds_, GetPixelSize());
  qvxRawRegion region =
      destination.GetRawRegion(destination.GetCompatiblePixelFormats(), destination.GetBounds(),
                               destination.GetColourManager(), destination.GetPixelSize(), options);
  qvxRawBufferImage& target = region.Buffer();
  const qvxColor background(GetMetadata(qvxImageKey::kBackgroundColor, options).ToDword());
  const qvxOptions translated = TranslateOptions(options);
  const qvxRect target_bounds = target.GetBounds();
  struct Draw {
    qvxImage* image;
    qvxRect source;
    qvxRect destination;
  };
  std::vector<Draw> draws;
  if (!source.IsEmpty()) {
    cells_.ForEach(request, [&](uint32_t index) {
      const Record& record = records_[index];
      if (!Overlaps(record.bounds, request)) return;
      qvxImage& image = *record.image;
      // The request is first cut to the image in the view's pixels, so that the edge where one
      // image ends and the next begins falls on the same destination pixel in every window;
      // then what remains is found in the image's own pixels.
      const qvxRect placed =
          qvxFrameMapping(record.bounds, image.GetPixelSize(), physical_bounds_, GetPixelSize())
              .Map(image.GetBounds());
      qvxRect view_source = source;
      qvxRect image_destination = destination_rect;
      if (!qvxClipScaling(view_source, placed, image_destination, target_bounds)) return;
      qvxRect image_source =
          qvxFrameMapping(physical_bounds_, GetPixelSize(), record.bounds, image.GetPixelSize())
              .Map(view_source);
      if (!qvxClipScaling(image_source, image.GetBounds(), image_destination, target_bounds)) {
        return;
      }
      draws.push_back({&image, image_source, image_destination});
    });
  }
  // The background goes only where no image paints whole, and the images then draw in order.
  std::vector<qvxRect> painted;
  for (const Draw& draw : draws) {
    if (PaintsWhole(*draw.image, draw.source, draw.destination)) {
      painted.push_back(draw.destination);
    }
  }
  const qvxRect cleared = qvxIntersect(destination_rect, target_bounds);
  for (const qvxRect& bare : qvxUncoveredArea(cleared, painted)) target.Cls(background, bare);
  for (const Draw& draw : draws) {
    draw.image->ScaleFromROIToROI(target, draw.source, draw.destination, translated);
  }
  region.Finish();
}

bool qvxSparseImage::PaintsWhole(qvxImage&, const qvxRect&, const qvxRect&) { return false; }

qvxVariant qvxSparseImage::NameOf(const qvxPropertyKey& key) const {
  const int32_t index = key.GetAttribute(std::string(kSubImage)).ToInt();
  if (index < 0 || static_cast<size_t>(index) >= names_.size()) return {};
  return names_[static_cast<size_t>(index)];
}

qvxVariant qvxSparseImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  CheckInitialised("GetMetadata");
  const bool indexed = key.GetAttribute(std::string(kSubImage)).HasValue();
  if (key == qvxImageKey::kBackgroundColor) {
    return qvxVariant(CachedBackground(TranslateOptions(options)).GetPackedRGB8());
  }
  if (key == qvxImageKey::kLens) {
    return largest_lens_ == 0 ? qvxVariant() : qvxVariant(largest_lens_);
  }
  if (key == qvxImageKey::kNoSubImages) return static_cast<uint32_t>(names_.size());
  if (key == qvxImageKey::kFilterSetName && !names_.empty()) return NameOf(key);
  if (key == qvxImageKey::kTitle && indexed && !names_.empty()) return NameOf(key);
  if (key == qvxImageKey::kPhysicalZ) return qvxImage::GetMetadata(key, {});
  if (records_.empty()) return {};
  const qvxOptions translated = TranslateOptions(options);
  if (key == qvxImageKey::kWaveLength && indexed && !names_.empty()) {
    const qvxVariant name = NameOf(key);
    if (name.IsEmpty()) return {};
    const int32_t index = key.GetAttribute(std::string(kSubImage)).ToInt();
    for (const Record& record : records_) {
      qvxImage& image = *record.image;
      if (image.GetMetadata(qvxImageKey::kNoSubImages, {}).ToInt() <= index) continue;
      if (image.GetMetadata(WithSubImage(qvxImageKey::kFilterSetName, index), {}).ToString() !=
          name.ToString()) {
        continue;
      }
      return image.GetMetadata(key, translated);
    }
  }
  return records_.front().image->GetMetadata(key, translated);
}

void qvxSparseImage::Close() { records_.clear(); }

void qvxSparseImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), TranslateOptions(options));
}

qvxColor qvxSparseImage::CalculateBackground(const qvxOptions& options) {
  CheckInitialised("CalculateBackground");
  FirstImage("CalculateBackground");
  std::vector<uint8_t> red, green, blue;
  for (const Record& record : records_) {
    const qvxColor colour(
        record.image->GetMetadata(qvxImageKey::kBackgroundColor, options).ToDword());
    red.push_back(colour.GetRed8());
    green.push_back(colour.GetGreen8());
    blue.push_back(colour.GetBlue8());
  }
  // The medians are 8-bit values, whatever depth the images have.
  return qvxColor(Median(red), Median(green), Median(blue), 8);
}
