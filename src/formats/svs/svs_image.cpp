#include "formats/svs/svs_image.h"

#include <algorithm>
#include <cstdint>

#include "formats/barcode/barcode_reader.h"
#include "formats/tiff/tiff_reader.h"
#include "formats/tiff/tiff_tags.h"
#include "foundation/no_case.h"
#include "image/composite/level_choice.h"
#include "image/composite/scaling_clip.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

namespace {

constexpr float kDefaultGamma = 1.8f;

// The objective that a pixel spacing (micrometres) stands for, when the description names none:
// 0 for spacings of neither the 20x nor the 40x scanners. Both ranges include their ends, so the
// bounds are compared in the spacing's own single precision: 0.27 read as a float lies above the
// double 0.27.
float ObjectiveFromSpacing(float mpp) {
  if (mpp >= 0.4f && mpp <= 0.54f) return 20.0f;
  if (mpp >= 0.2f && mpp <= 0.27f) return 40.0f;
  return 0.0f;
}

// The physical extent of `pixels` at `mpp` micrometres per pixel, in nanometres.
int32_t PhysicalExtent(int32_t pixels, float mpp) {
  return qvxRound(static_cast<float>(static_cast<double>(pixels) * mpp * 1000.0));
}

float LongerSide(qvxSize size) { return static_cast<float>(std::max(size.width, size.height)); }

}  // namespace

qvxSvsImage::~qvxSvsImage() { qvxSvsImage::Close(); }

void qvxSvsImage::LoadSvsFile(std::unique_ptr<qvxFile> file) {
  SetFile(std::move(file));
  qvxTiffReader reader(*file_);
  SetDataSize(static_cast<uint64_t>(reader.GetFileSize()));
  WalkState state;
  while (reader.ReadNextIFD()) {
    const bool last = reader.GetIFDOffset() == 0;
    // An unsupported compression ends the open only while it would leave the slide without
    // its full resolution.
    std::unique_ptr<qvxImage> image = reader.CreateImage(first_level_ == nullptr);
    if (!image) continue;
    const qvxVariant description = reader.GetTagValue(qvxTiffTag::kImageDescription);
    const std::string text = description.IsEmpty() ? std::string() : description.ToString();
    // A lone directory without a description is still a slide of one level.
    if (text.empty() && !(levels_.empty() && last)) continue;
    ReadDirectory(std::move(image), text, state);
  }
  FinishLoad();
}

void qvxSvsImage::ReadDirectory(std::unique_ptr<qvxImage> image, const std::string& text,
                                WalkState& state) {
  const Description values = ParseDescription(text);
  const float app_mag = values.Get("AppMag").ToFloat();
  if (const qvxVariant* emission = values.Find("Emission Wavelength")) {
    wavelength_ = emission->ToFloat();
  }
  // The first directory that states a spacing fixes it for the slide.
  if (state.mpp == 0) state.mpp = values.Get("MPP").ToFloat();
  const qvxVariant serial = values.Get("ScanScope ID");
  if (serial.HasValue() && !serial.ToString().empty()) {
    image->SetMetadata(qvxImageKey::kHardwareSerial, serial);
  }
  // A directory with an objective is a level whatever its text says; "macro" is tested first.
  if (app_mag == 0 && qvxContainsText(text, "macro", false)) {
    AddAssociatedImage(qvxImageKey::kSlideImage, *image, false);
  } else if (app_mag == 0 && qvxContainsText(text, "label", false)) {
    AddAssociatedImage(qvxImageKey::kLabelImage, *image, true);
  } else {
    AddLevel(std::move(image), app_mag, state.mpp);
  }
}

void qvxSvsImage::AddLevel(std::unique_ptr<qvxImage> level, float app_mag, float mpp) {
  if (wavelength_ != 0) level->SetWavelength(wavelength_);
  if (mpp != 0 && app_mag == 0) app_mag = ObjectiveFromSpacing(mpp);
  const qvxSize size = level->GetPixelSize();
  if (first_level_ == nullptr) {
    if (app_mag != 0) level->SetMetadata(qvxImageKey::kLens, qvxVariant(app_mag));
    // The slide's physical frame starts at the level's top left corner.
    level->SetPhysicalBounds(
        {0, 0, PhysicalExtent(size.width, mpp), PhysicalExtent(size.height, mpp)});
    first_level_ = level.get();
    SetPixelSize(size);
    physical_bounds_ = level->GetPhysicalBounds();
  } else {
    // Later levels take their objective from their size, whatever their own text says.
    const float ratio = LongerSide(size) / LongerSide(first_level_->GetPixelSize());
    const float lens = first_level_->GetMetadata(qvxImageKey::kLens, qvxEmptyOptions()).ToFloat();
    level->SetMetadata(qvxImageKey::kLens, qvxVariant(lens * ratio));
    level->SetPhysicalBounds(first_level_->GetPhysicalBounds());
  }
  levels_.push_back(std::move(level));
}

void qvxSvsImage::AddAssociatedImage(const qvxPropertyKey& key, qvxImage& image,
                                     bool read_barcode) {
  auto copy = std::make_unique<qvxRawBufferImage>(image.GetPixelSize(), kDefaultPixelFormat);
  copy->Paste(image, qvxEmptyOptions());
  if (read_barcode) {
    const std::string code = ReadBarcode(*copy);
    if (!code.empty()) SetMetadata(qvxImageKey::kReference, qvxVariant(code));
  }
  AddSubImage(key, std::move(copy));
}

void qvxSvsImage::FinishLoad() {
  SetMetadata(qvxImageKey::kDefaultGamma, qvxVariant(kDefaultGamma));
  qvxImage* label = SubImage(qvxImageKey::kLabelImage);
  qvxImage* macro = SubImage(qvxImageKey::kSlideImage);
  if (label != nullptr && macro != nullptr) {
    AddSubImage(qvxImageKey::kSlideImage, CombineLabelAndMacro(*label, *macro));
  }
  if (levels_.empty()) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, GetFilename());
  }
  SetInitialised();
}

std::unique_ptr<qvxRawBufferImage> qvxSvsImage::CombineLabelAndMacro(qvxImage& label,
                                                                     qvxImage& macro) {
  const qvxSize label_size = label.GetPixelSize();
  const qvxSize macro_size = macro.GetPixelSize();
  const float scale = static_cast<float>(macro_size.height) / static_cast<float>(label_size.height);
  const float scaled = static_cast<float>(label_size.width) * scale;
  // A label far narrower in height than the overview would scale beyond any image.
  if (!(scaled + static_cast<float>(macro_size.width) < static_cast<float>(INT32_MAX))) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, "qvxSvsImage::CombineLabelAndMacro");
  }
  const auto label_width = static_cast<int32_t>(scaled);
  auto combined = std::make_unique<qvxRawBufferImage>(
      qvxSize{label_width + macro_size.width, macro_size.height}, kDefaultPixelFormat);
  label.ScaleFromROIToROI(*combined, qvxRectOfSize(label_size),
                          {0, 0, label_width, macro_size.height}, qvxEmptyOptions());
  macro.ScaleFromROIToROI(*combined, qvxRectOfSize(macro_size),
                          {label_width, 0, label_width + macro_size.width, macro_size.height},
                          qvxEmptyOptions());
  combined->SetMetadata(qvxImageKey::kLabelLeft, qvxVariant(int32_t{0}));
  combined->SetMetadata(qvxImageKey::kLabelTop, qvxVariant(int32_t{0}));
  combined->SetMetadata(qvxImageKey::kLabelRight, qvxVariant(label_width));
  combined->SetMetadata(qvxImageKey::kLabelBottom, qvxVariant(macro_size.height));
  return combined;
}

qvxImage* qvxSvsImage::GetLevelForScale(float scale) const {
  std::vector<qvxSize> sizes;
  sizes.reserve(levels_.size());
  for (const auto& level : levels_) sizes.push_back(level->GetPixelSize());
  const std::optional<size_t> chosen = qvxChooseLevel(sizes, GetPixelSize(), scale);
  return chosen ? levels_[*chosen].get() : nullptr;
}

qvxImage& qvxSvsImage::FirstLevel(std::string_view operation) const {
  CheckInitialised(operation);
  if (first_level_ == nullptr) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxSvsImage::" + std::string(operation));
  }
  return *first_level_;
}

int32_t qvxSvsImage::GetNoChannels() const { return FirstLevel("GetNoChannels").GetNoChannels(); }

qvxPixelFormatRanges qvxSvsImage::GetCompatiblePixelFormats() const {
  return FirstLevel("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxSvsImage::GetPixelFormat() const {
  return FirstLevel("GetPixelFormat").GetPixelFormat();
}

int32_t qvxSvsImage::GetBitsPerChannel() const {
  return FirstLevel("GetBitsPerChannel").GetBitsPerChannel();
}

void qvxSvsImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  FirstLevel("ConvertTo");
  GetLevelForScale(1.0f)->ConvertTo(destination, options);
}

void qvxSvsImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                    qvxRect destination_rect, const qvxOptions& options) {
  FirstLevel("ScaleFromROIToROI");
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  if (!qvxClipScaling(source, GetBounds(), destination_rect, destination.GetBounds())) return;
  const float scale_x = static_cast<float>(destination_rect.Width()) / source.Width();
  const float scale_y = static_cast<float>(destination_rect.Height()) / source.Height();
  qvxImage& level = *GetLevelForScale(std::max(scale_x, scale_y));
  // Each axis by its own ratio: thumbnails are rounded to whole pixels on both sides, and the
  // width's ratio would cut or add rows at the bottom.
  const qvxSize size = level.GetPixelSize();
  const double factor_x = static_cast<float>(width_) / static_cast<float>(size.width);
  const double factor_y = static_cast<float>(height_) / static_cast<float>(size.height);
  const auto divide = [](int32_t edge, double factor) { return qvxRound(edge / factor); };
  const qvxRect level_source{divide(source.left, factor_x), divide(source.top, factor_y),
                             divide(source.right, factor_x), divide(source.bottom, factor_y)};
  level.ScaleFromROIToROI(destination, level_source, destination_rect, options);
}

void qvxSvsImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  FirstLevel("Resize");
  CheckInitialised("Resize", destination.IsInitialised());
  const qvxSize size = destination.GetPixelSize();
  const float scale = std::max(static_cast<float>(size.height) / static_cast<float>(height_),
                               static_cast<float>(size.width) / static_cast<float>(width_));
  GetLevelForScale(scale)->Resize(destination, options);
}

qvxVariant qvxSvsImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kFormat) return qvxVariant("ScanScope Virtual Slide (svs)");
  // Tag 271 names the library that wrote the file, not the scanner's maker.
  if (key == qvxImageKey::kHardwareMake) return qvxVariant("Aperio");
  qvxImage& first = FirstLevel("GetMetadata");
  if (key == qvxImageKey::kBackgroundColor) {
    return GetLevelForScale(0.0f)->GetMetadata(key, options);
  }
  qvxVariant value = qvxImage::GetMetadata(key, options);
  if (value.IsEmpty()) value = first.GetMetadata(key, options);
  return value;
}

void qvxSvsImage::Close() {
  // The levels read through the file, so they go first.
  first_level_ = nullptr;
  levels_.clear();
  qvxFileImage::Close();
}

std::unique_ptr<qvxImage> qvxOpenSvsFile(std::unique_ptr<qvxFile> file) {
  auto image = std::make_unique<qvxSvsImage>();
  image->LoadSvsFile(std::move(file));
  return image;
}
