#include "formats/scn/scn_image.h"

#include <algorithm>
#include <limits>
#include <map>

#include "formats/scn/scn_description.h"
#include "formats/tiff/tiff_reader.h"
#include "formats/tiff/tiff_tags.h"
#include "foundation/exception.h"
#include "image/composite/pyramid_image.h"
#include "image/composite/single_wavelength_image.h"
#include "image/composite/sparse_image.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

namespace {

constexpr int32_t kViewingAngle = 90;
// Whole-slide overviews show the label turned by a quarter.
constexpr int32_t kLabelAngle = 90;
constexpr double kDefaultGamma = 1.8;
// Directories that no image names and that are smaller than this on both sides are labels.
constexpr int32_t kLabelLimit = 2048;

[[noreturn]] void FailNoImages() {
  throw qvxException(qvxErrorCode::kFile, "No images found in SCN file", true);
}

// One image, or a pyramid over several, largest first.
std::unique_ptr<qvxImage> OneOrPyramid(std::vector<std::unique_ptr<qvxImage>> images) {
  if (images.size() == 1) return std::move(images.front());
  return std::make_unique<qvxPyramidImage>(std::move(images));
}

// The focal plane's position, the planes centred on 0.
int32_t PhysicalZ(int32_t z, int32_t spacing, int32_t planes) {
  const int64_t value = int64_t{z} * spacing - int64_t{spacing} * planes / 2;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, "focal plane out of range");
  }
  return static_cast<int32_t>(value);
}

}  // namespace

// What the loader hands out while it walks the description.
struct qvxScnImage::Walk {
  // By position in the directory chain; a place empties once an image has taken it.
  ImageList directories;
  float overview_objective = 0;
  // The planes of the current image element, by channel index.
  std::vector<ImageList> channels;
  ImageList views;
  ImageList overviews;
};

qvxScnImage::~qvxScnImage() {
  qvxScnImage::Close();
  // The associated images read through the file, which the file image's part deletes.
  qvxImage::Close();  // NOLINT(bugprone-parent-virtual-call)
}

void qvxScnImage::LoadScnFile(std::unique_ptr<qvxFile> file) {
  Close();
  SetFile(std::move(file));
  Walk walk;
  std::string text;
  {
    qvxTiffReader reader(*file_);
    SetDataSize(static_cast<uint64_t>(reader.GetFileSize()));
    while (reader.ReadNextIFD()) {
      const bool last = reader.GetIFDOffset() == 0;
      if (walk.directories.empty()) {
        const qvxVariant description = reader.GetTagValue(qvxTiffTag::kImageDescription);
        if (description.HasValue()) text = description.ToString();
      }
      // The last directory is a level like any other; one that cannot be shown is passed by,
      // since nothing after it depends on its place in the chain. A read that fails is no
      // property of the directory: passing it by would put the overview's crop in the label's
      // place, so it fails the open like any other.
      try {
        walk.directories.push_back(reader.CreateImage(true));
      } catch (const qvxImageException&) {
        if (!last) throw;
      }
    }
  }
  if (walk.directories.empty()) FailNoImages();

  qvxScnDescription description(text);
  for (bool more = description.FirstImage(); more; more = description.NextImage()) {
    const float objective = description.GetObjective();
    if (objective < walk.overview_objective || walk.overview_objective == 0) {
      walk.overview_objective = objective;
    }
  }
  for (bool more = description.FirstImage(); more; more = description.NextImage()) {
    ReadImageElement(description, walk);
  }

  std::unique_ptr<qvxImage> label;
  for (auto& image : walk.directories) {
    if (!image) continue;
    const qvxSize size = image->GetPixelSize();
    if (!label && size.width < kLabelLimit && size.height < kLabelLimit) label = std::move(image);
  }
  walk.directories.clear();

  BuildCaseViews(std::move(walk.views));
  if (sub_images_.empty()) {
    if (walk.overviews.empty()) FailNoImages();
    // Without regions the overview is all there is to show.
    sub_images_.push_back(OneOrPyramid(std::move(walk.overviews)));
    walk.overviews.clear();
  }
  StoreSlideValues(description);
  AttachOverviewAndLabel(std::move(walk.overviews), std::move(label));
  SetInitialised();
}

void qvxScnImage::ReadImageElement(qvxScnDescription& description, Walk& walk) {
  const auto channel_count = static_cast<size_t>(description.GetNoChannels());
  walk.channels.clear();
  const float objective = description.GetObjective();
  for (bool more = description.FirstDimension(); more; more = description.NextDimension()) {
    const int32_t index = description.GetDimensionIfd();
    if (index < 0 || static_cast<size_t>(index) >= walk.directories.size()) continue;
    std::unique_ptr<qvxImage> image = std::move(walk.directories[static_cast<size_t>(index)]);
    // A directory that an earlier dimension took goes to that one only.
    if (!image) continue;
    if (objective == walk.overview_objective) {
      image->CheckInitialised("SetPhysicalBounds");
      const qvxRect view = description.GetViewRect();
      image->SetPhysicalBounds(view);
      // A view of the whole slide shows the label in its lower third.
      const qvxSize collection = description.GetCollectionSize();
      if (view == qvxRect{0, 0, collection.width, collection.height}) {
        const qvxSize size = image->GetPixelSize();
        image->SetMetadata(qvxImageKey::kLabelLeft, qvxVariant(int32_t{0}));
        image->SetMetadata(qvxImageKey::kLabelTop, qvxVariant(size.height - size.height / 3));
        image->SetMetadata(qvxImageKey::kLabelRight, qvxVariant(size.width));
        image->SetMetadata(qvxImageKey::kLabelBottom, qvxVariant(size.height));
        image->SetMetadata(qvxImageKey::kLabelAngle, qvxVariant(kLabelAngle));
      }
      walk.overviews.push_back(std::move(image));
      continue;
    }
    if (walk.channels.size() != channel_count) walk.channels.resize(channel_count);
    TakeRegionPlane(description, walk, std::move(image), objective);
  }

  // One view per channel that received planes; fluorescence channels are coloured.
  const bool coloured = walk.channels.size() >= 2;
  for (ImageList& planes : walk.channels) {
    if (planes.empty()) continue;
    const float wavelength = planes.front()->GetWavelength();
    auto pyramid = std::make_unique<qvxPyramidImage>(std::move(planes));
    if (coloured) {
      pyramid->CheckInitialised("GetPhysicalBounds");
      walk.views.push_back(
          std::make_unique<qvxSingleWavelengthImage>(std::move(pyramid), wavelength));
    } else {
      walk.views.push_back(std::move(pyramid));
    }
  }
}

void qvxScnImage::TakeRegionPlane(qvxScnDescription& description, Walk& walk,
                                  std::unique_ptr<qvxImage> image, float objective) {
  const int32_t channel = description.GetDimensionChannel();
  // Channel indices beyond the list cannot come from the description, negative ones can; such a
  // plane belongs to no channel.
  if (channel < 0 || static_cast<size_t>(channel) >= walk.channels.size()) return;
  image->CheckInitialised("SetPhysicalBounds");
  image->SetPhysicalBounds(description.GetViewRect());
  image->SetWavelength(description.GetEmissionWavelength());
  image->SetMetadata(qvxImageKey::kLens, qvxVariant(objective));
  image->SetMetadata(qvxImageKey::kHardwareMake, qvxVariant("Leica"));
  image->SetMetadata(qvxImageKey::kHardwareModel,
                     qvxVariant(description.GetDeviceAttribute("model")));
  image->SetMetadata(qvxScnImageKey::kSoftwareVersion,
                     qvxVariant(description.GetDeviceAttribute("version")));
  image->SetMetadata(qvxScnImageKey::kOCR, qvxVariant(description.GetOCR()));
  image->SetMetadata(qvxImageKey::kCreationDateTime, qvxVariant(description.GetCreationDate()));
  image->SetMetadata(qvxImageKey::kPhysicalZ,
                     qvxVariant(PhysicalZ(description.GetDimensionZ(), description.GetSpacingZ(),
                                          description.GetNoPlanes())));
  image->SetMetadata(qvxImageKey::kDefaultGamma, qvxVariant(kDefaultGamma));
  if (description.IsFluorescence()) {
    image->SetMetadata(qvxImageKey::kIlluminationMode, qvxVariant(int32_t{1}));
    image->SetMetadata(qvxImageKey::kFilterSetName,
                       qvxVariant(description.GetChannelName(channel)));
    image->SetMetadata(qvxImageKey::kExposureTime,
                       qvxVariant(description.GetExposureTime(channel)));
    // The camera's gains are listed in the order of its colours.
    const int32_t order = description.GetRgbOrder();
    const auto gain = [&](int32_t index) { return description.GetCcdGain(index); };
    const int32_t red = order == 1 ? gain(0) : order == 2 ? gain(2) : 0;
    const int32_t green = order == 1 || order == 2 ? gain(1) : 0;
    const int32_t blue = order == 1 ? gain(2) : order == 2 ? gain(0) : 0;
    image->SetMetadata(qvxImageKey::kGainRed, qvxVariant(red));
    image->SetMetadata(qvxImageKey::kGainGreen, qvxVariant(green));
    image->SetMetadata(qvxImageKey::kGainBlue, qvxVariant(blue));
  }
  walk.channels[static_cast<size_t>(channel)].push_back(std::move(image));
}

void qvxScnImage::BuildCaseViews(ImageList views) {
  // One case view per wavelength, in ascending order; each keeps its views in walk order.
  std::map<float, ImageList> groups;
  for (auto& view : views) groups[view->GetWavelength()].push_back(std::move(view));
  for (auto& [wavelength, group] : groups) {
    sub_images_.push_back(std::make_unique<qvxSparseImage>(std::move(group)));
  }
}

void qvxScnImage::StoreSlideValues(const qvxScnDescription& description) {
  qvxImage& first = *sub_images_.front();
  SetPixelSize(first.GetPixelSize());
  first.CheckInitialised("GetPhysicalBounds");
  physical_bounds_ = first.GetPhysicalBounds();
  SetMetadata(qvxImageKey::kFormat, qvxVariant("Leica SCN Image (scn)"));
  const std::string name = description.GetCollectionName();
  const size_t underscore = name.find('_');
  SetMetadata(qvxScnImageKey::kCollectionNumber,
              qvxVariant(underscore == std::string::npos ? name : name.substr(underscore + 1)));
  // An empty barcode is stored too; without a collection there is none.
  SetMetadata(qvxImageKey::kReference, description.GetBarcode());
  SetMetadata(qvxImageKey::kDefaultViewingAngle, qvxVariant(kViewingAngle));
  if (sub_images_.size() >= 2) {
    SetMetadata(qvxImageKey::kNoSubImages, qvxVariant(static_cast<int32_t>(sub_images_.size())));
  }
}

void qvxScnImage::AttachOverviewAndLabel(ImageList overviews, std::unique_ptr<qvxImage> label) {
  if (overviews.empty()) return;
  AddSubImage(qvxImageKey::kSlideImage, OneOrPyramid(std::move(overviews)));
  if (label) {
    AddSubImage(qvxImageKey::kLabelImage, std::move(label));
    return;
  }
  // Without a label directory, the part of the overview that shows it.
  qvxImage& slide = *SubImage(qvxImageKey::kSlideImage);
  const auto value = [&](const qvxPropertyKey& key) {
    return slide.GetMetadata(key, qvxEmptyOptions()).ToInt();
  };
  const int32_t top = value(qvxImageKey::kLabelTop);
  const int64_t width = int64_t{value(qvxImageKey::kLabelRight)} - value(qvxImageKey::kLabelLeft);
  const int64_t height = int64_t{value(qvxImageKey::kLabelBottom)} - top;
  if (width <= 0 || height <= 0) return;
  auto copy = std::make_unique<qvxRawBufferImage>(
      qvxSize{static_cast<int32_t>(width), static_cast<int32_t>(height)}, kDefaultPixelFormat);
  slide.CopyFromROI(*copy, {0, top}, qvxEmptyOptions());
  AddSubImage(qvxImageKey::kLabelImage, std::move(copy));
}

qvxImage& qvxScnImage::FirstSubImage(std::string_view operation) const {
  CheckInitialised(operation);
  if (sub_images_.empty() || !sub_images_.front()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxScnImage::" + std::string(operation));
  }
  return *sub_images_.front();
}

int32_t qvxScnImage::GetNoChannels() const {
  return FirstSubImage("GetNoChannels").GetNoChannels();
}

qvxPixelFormatRanges qvxScnImage::GetCompatiblePixelFormats() const {
  return FirstSubImage("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxScnImage::GetPixelFormat() const {
  return FirstSubImage("GetPixelFormat").GetPixelFormat();
}

int32_t qvxScnImage::GetBitsPerChannel() const {
  int32_t bits = 8;
  for (const auto& image : sub_images_) {
    if (image) bits = std::max(bits, image->GetBitsPerChannel());
  }
  return bits;
}

void qvxScnImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  FirstSubImage("ConvertTo").ConvertTo(destination, options);
}

void qvxScnImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                    qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  qvxMultiSpectralImage::ScaleFromROIToROI(destination, source, destination_rect, options);
}

qvxVariant qvxScnImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  CheckInitialised("GetMetadata");
  return qvxMultiSpectralImage::GetMetadata(key, options);
}

void qvxScnImage::Close() { sub_images_.clear(); }

qvxImage* qvxScnImage::SubImage(const qvxPropertyKey& key) {
  return qvxMultiSpectralImage::SubImage(key);
}

void qvxScnImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  qvxMultiSpectralImage::Resize(destination, options);
}

std::unique_ptr<qvxImage> qvxOpenScnFile(std::unique_ptr<qvxFile> file) {
  auto image = std::make_unique<qvxScnImage>();
  image->LoadScnFile(std::move(file));
  return image;
}
