/*
 * Opens a Mirax slide as one image and draws from it. Loading reads the slide data and the index,
 * builds the sub-images and the zoom levels, and puts the levels into a pyramid, which a
 * fluorescence slide wraps in an interleaved multispectral image. The result is top_, to which the
 * drawing and query methods pass their work through Top, the check that a slide is loaded. level0_
 * and smallest_level_ point at levels handed to the pyramid, and stored_images_ holds what the
 * tiles show, so these members are filled and cleared together.
 */
#include "formats/mrxs/mrxs_image.h"

#include <algorithm>

#include "formats/mrxs/index_file.h"
#include "foundation/format.h"
#include "foundation/open_depth.h"
#include "image/composite/interleaved_multispectral_image.h"
#include "image/composite/pyramid_image.h"
#include "image/file_types.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"

namespace {

// The larger of the height ratio and the width ratio: 50 of 100 rows and 30 of 100 columns give
// 0.5.
float LargerRatio(int64_t num_h, int64_t den_h, int64_t num_w, int64_t den_w) {
  const float h = static_cast<float>(num_h) / static_cast<float>(den_h);
  const float w = static_cast<float>(num_w) / static_cast<float>(den_w);
  return h > w ? h : w;
}

}  // namespace

qvxRect qvxScaleRect(const qvxRect& rect, double factor) {
  // Edges are rounded, not the extent, so two rectangles that share an edge still share it after
  // scaling.
  return {qvxRound(rect.left * factor), qvxRound(rect.top * factor), qvxRound(rect.right * factor),
          qvxRound(rect.bottom * factor)};
}

qvxMrxsImage::qvxMrxsImage(std::unique_ptr<qvxFile> file) { LoadMrxsFile(std::move(file)); }

qvxMrxsImage::~qvxMrxsImage() { Close(); }

void qvxMrxsImage::LoadMrxsFile(std::unique_ptr<qvxFile> file) {
  // The images of an earlier load must go before slide_data_ is replaced below, since they read
  // from data files that it owns.
  Close();
  SetFile(std::move(file));
  // Data files are opened by path, not through the factory, but a slide still counts as one
  // level of files that open files.
  const qvxOpenDepthGuard depth;
  if (depth.TooDeep()) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, "Files open each other too deeply");
  }
  slide_data_ = std::make_unique<qvxMrxsSlidedat>();
  slide_data_->Load(GetFile()->GetName());
  qvxMrxsIndex index(*slide_data_);
  index.Load();

  std::unique_ptr<qvxImage> thumbnail = index.GetScanDataImage(qvxMrxsScanData::kThumbnail);
  std::unique_ptr<qvxImage> label = index.GetScanDataImage(qvxMrxsScanData::kBarcode);
  // This comes before the sub-images are added, because adding the label moves it away and the
  // combination still has to draw it.
  if (thumbnail != nullptr && label != nullptr) {
    thumbnail = CombineSlideImage(*label, std::move(thumbnail));
  }
  AddSubImage(qvxImageKey::kSlideImage, std::move(thumbnail));
  AddSubImage(qvxImageKey::kLabelImage, std::move(label));

  std::vector<std::unique_ptr<qvxImage>> levels;
  // The end test stands at the bottom, so level 0 is built even when the slide data has no zoom
  // node. With 10 zoom values the loop builds levels 0 to 9.
  for (int32_t level = 0;; ++level) {
    index.SetZoomLevel(level);
    qvxMrxsLevel built = index.CreateLevelImage();
    levels.push_back(std::move(built.image));
    // The tiles refer to these images without owning them, so they are kept here for as long as
    // the levels are in use.
    for (auto& stored : built.stored_images) stored_images_.push_back(std::move(stored));
    const qvxMrxsHierarchyNode* zoom = slide_data_->GetZoomLevel();
    if (zoom == nullptr || static_cast<size_t>(level) + 1 >= zoom->values.size()) break;
  }
  // The pointers are taken before the vector is moved into the pyramid; moving a unique_ptr leaves
  // the object where it is. The loop has added at least one level, so front and back exist.
  level0_ = levels.front().get();
  smallest_level_ = levels.back().get();

  const bool fluorescence =
      level0_->GetMetadata(qvxImageKey::kIlluminationMode, qvxEmptyOptions()).ToInt() == 1;
  auto pyramid = std::make_unique<qvxPyramidImage>(std::move(levels));
  if (fluorescence) {
    auto interleaved = std::make_unique<qvxInterleavedMultiSpectralImage>();
    std::unique_ptr<qvxImage> source = std::move(pyramid);
    interleaved->SetImage(std::move(source), index.GetFilterSets());
    top_ = std::move(interleaved);
  } else {
    top_ = std::move(pyramid);
  }

  SetPixelSize(level0_->GetPixelSize());
  physical_bounds_ = level0_->GetPhysicalBounds();

  // Data files that cannot be opened are left out of the size. The count comes from the file,
  // so it is bounded by the keys that could name the files.
  const qvxIniFile::Section* data_files = slide_data_->GetKeyFile().FindSection("DATAFILE");
  // A missing section gives a limit of 0, and a negative FILE_COUNT stays negative; either way the
  // loop below does not run. A count of 1000000 with 12 keys becomes 12.
  const int32_t count =
      std::min<int64_t>(slide_data_->GetKeyFile().GetValue("DATAFILE", "FILE_COUNT", 0).ToInt(),
                        data_files == nullptr ? 0 : static_cast<int64_t>(data_files->size()));
  uint64_t size = 0;
  for (int32_t i = 0; i < count; ++i) {
    qvxFileAccessor accessor =
        slide_data_->GetDataFile(i).Open(qvxFileMode::kRead | qvxFileMode::kTolerant);
    if (accessor.IsOpen()) size += static_cast<uint64_t>(accessor.GetSize());
  }
  SetDataSize(size);

  SetMetadata(qvxImageKey::kDefaultGamma,
              level0_->GetMetadata(qvxImageKey::kDefaultGamma, qvxEmptyOptions()));
  SetMetadata(qvxImageKey::kLens, level0_->GetMetadata(qvxImageKey::kLens, qvxEmptyOptions()));
  SetMetadata(qvxImageKey::kFormat, "Mirax MRXS Image (mrxs)");
  SetInitialised();
}

std::unique_ptr<qvxImage> qvxMrxsImage::CombineSlideImage(qvxImage& label,
                                                          std::unique_ptr<qvxImage> thumbnail) {
  const int32_t tw = thumbnail->GetPixelWidth();
  const int32_t th = thumbnail->GetPixelHeight();
  const int32_t lw = label.GetPixelWidth();
  const int32_t lh = label.GetPixelHeight();
  // The label is stretched to the thumbnail's width and goes below it. A 500 x 1000 thumbnail and
  // a 200 x 100 label give a label height of 100 * 2.5 = 250 and a combined image of 500 x 1250.
  const auto label_height = static_cast<int32_t>(static_cast<float>(lh) *
                                                 (static_cast<float>(tw) / static_cast<float>(lw)));
  auto combined =
      std::make_unique<qvxRawBufferImage>(qvxSize{tw, th + label_height}, kDefaultPixelFormat);
  // A very flat label can come out at less than one row; the height is then 0 and there is nothing
  // to draw.
  if (label_height > 0) {
    label.ScaleFromROIToROI(*combined, {0, 0, lw, lh}, {0, th, tw, th + label_height},
                            qvxEmptyOptions());
  }
  thumbnail->ScaleFromROIToROI(*combined, {0, 0, tw, th}, {0, 0, tw, th}, qvxEmptyOptions());
  // These values give the label's rectangle within the combined image, so that it can be found
  // there again.
  combined->SetMetadata(qvxImageKey::kLabelLeft, 0);
  combined->SetMetadata(qvxImageKey::kLabelTop, th);
  combined->SetMetadata(qvxImageKey::kLabelRight, tw);
  combined->SetMetadata(qvxImageKey::kLabelBottom, th + label_height);
  combined->SetMetadata(qvxImageKey::kLabelAngle, 90);
  return combined;
}

qvxImage& qvxMrxsImage::Top(std::string_view operation) const {
  CheckInitialised(operation);
  if (top_ == nullptr) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            std::string(GetClassName()) + "::" + std::string(operation));
  }
  return *top_;
}

int32_t qvxMrxsImage::GetNoChannels() const { return Top("GetNoChannels").GetNoChannels(); }

qvxPixelFormatRanges qvxMrxsImage::GetCompatiblePixelFormats() const {
  // Called for its check alone: level0_ is set in the same load as top_, and Close clears both.
  Top("GetCompatiblePixelFormats");
  return level0_->GetCompatiblePixelFormats();
}

qvxPixelFormat qvxMrxsImage::GetPixelFormat() const {
  return Top("GetPixelFormat").GetPixelFormat();
}

int32_t qvxMrxsImage::GetBitsPerChannel() const {
  return Top("GetBitsPerChannel").GetBitsPerChannel();
}

qvxColor qvxMrxsImage::GetBackground() {
  // GetMetadata passes this key straight to top_, so the colour comes from the levels and not from
  // a value set on this image.
  return qvxColor(GetMetadata(qvxImageKey::kBackgroundColor, qvxEmptyOptions()).ToDword());
}

void qvxMrxsImage::ClearDestination(qvxWritableImage& destination, std::string_view operation) {
  CheckInitialised(operation, destination.IsInitialised());
  destination.Cls(GetBackground());
}

void qvxMrxsImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                     qvxRect destination_rect, const qvxOptions& options) {
  qvxImage& top = Top("ScaleFromROIToROI");
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  // An empty rectangle has to leave here, as the ratios below divide by the source's extent.
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;

  qvxRawRegion region = destination.GetRawRegion(
      GetCompatiblePixelFormats(), destination.GetBounds(), GetColourManager(), {}, {});
  const qvxColor background = GetBackground();
  region.Buffer().Cls(background, destination_rect);

  // Both values are pixels drawn per level-0 pixel. For a 100000 x 50000 slide with a smallest
  // level of 200 x 100, smallest is 0.002; drawing all of it into 100 x 50 asks for 0.001 and
  // takes the detour through the temporary image.
  const float smallest = LargerRatio(smallest_level_->GetPixelHeight(), height_,
                                     smallest_level_->GetPixelWidth(), width_);
  const float requested = LargerRatio(destination_rect.Height(), source.Height(),
                                      destination_rect.Width(), source.Width());
  if (smallest <= requested) {
    top.ScaleFromROIToROI(region.Buffer(), source, destination_rect, options);
  } else {
    // Below the smallest level: draw the source at that level's scale, then resample.
    const qvxRect scaled = qvxScaleRect(source, smallest);
    // A small source can round to nothing, such as 100 pixels at 0.002, so the temporary image
    // keeps at least one pixel per side.
    const qvxSize size{std::max<int32_t>(1, static_cast<int32_t>(scaled.Width())),
                       std::max<int32_t>(1, static_cast<int32_t>(scaled.Height()))};
    qvxRawBufferImage temporary(size, destination.GetPixelFormat());
    // Places that no tile covers keep this colour, and the resampling below mixes it in at their
    // borders.
    temporary.Cls(background);
    const qvxRect whole{0, 0, size.width, size.height};
    top.ScaleFromROIToROI(temporary, source, whole, options);
    temporary.ScaleFromROIToROI(region.Buffer(), whole, destination_rect, options);
  }
  region.Finish();
}

void qvxMrxsImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  qvxImage& top = Top("ConvertTo");
  ClearDestination(destination, "ConvertTo");
  top.ConvertTo(destination, options);
}

void qvxMrxsImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  // Checked here first so that an error names Resize and not the scaling method that does the
  // work.
  Top("Resize");
  ClearDestination(destination, "Resize");
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}

qvxVariant qvxMrxsImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  // A value set on this image wins when no options are given; an empty one falls through to top_.
  // With options, the question goes to top_ directly.
  if (options.empty() && !(key == qvxImageKey::kBackgroundColor)) {
    qvxVariant value = qvxImage::GetMetadata(key, options);
    if (!value.IsEmpty()) return value;
  }
  return Top("GetMetadata").GetMetadata(key, options);
}

void qvxMrxsImage::Close() {
  // The tiles in top_ point into stored_images_, so top_ goes first. The two level pointers refer
  // to images that went with it and are cleared too. The destructor comes through here as well,
  // which keeps this order whatever the order of the members.
  top_.reset();
  stored_images_.clear();
  level0_ = nullptr;
  smallest_level_ = nullptr;
  qvxFileImage::Close();
}

std::unique_ptr<qvxImage> qvxOpenMrxsFile(std::unique_ptr<qvxFile> file) {
  return std::make_unique<qvxMrxsImage>(std::move(file));
}
