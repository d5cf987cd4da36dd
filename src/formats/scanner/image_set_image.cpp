/*
 * Opens a key file that lists slide files and presents them as one image. Loading opens each
 * member in turn, gathers its focal planes and data size, then takes size and physical bounds from
 * the first member. Later format and conversion requests go to that first member through
 * FirstMember, while the bit depth is taken over all members.
 */
#include "formats/scanner/image_set_image.h"

#include <algorithm>

#include "formats/scanner/member_images.h"
#include "formats/scanner/slide_key_file.h"
#include "foundation/format.h"
#include "image/file_types.h"
#include "image/image_exception.h"
#include "image/property_keys.h"

qvxImageSetImage::qvxImageSetImage(std::unique_ptr<qvxFile> file) {
  LoadImageSetFile(std::move(file));
}

// Destroys the members while the base classes, and the file they hold, still exist.
qvxImageSetImage::~qvxImageSetImage() { sub_images_.clear(); }

void qvxImageSetImage::LoadImageSetFile(std::unique_ptr<qvxFile> file) {
  // Named with its class so that the call does not depend on virtual dispatch, as this runs from
  // the constructor.
  qvxImageSetImage::Close();
  // The keys must be read before the next line gives the file away.
  const qvxSlideKeyFile keys(*file, true);
  SetFile(std::move(file));
  const int32_t count = keys.Int("NoImages", 0);
  uint64_t data_size = 0;
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = keys.Text(qvxFormat("Image%d", i)).value_or("");
    std::unique_ptr<qvxImage> member = qvxOpenMemberImage(keys.MemberPath(name));
    // Members without a z-stack contribute no planes.
    if (const auto* planes = dynamic_cast<const qvxZStackImage*>(member.get())) {
      for (const int32_t z : planes->GetPlanes()) AddPlane(z);
    }
    data_size += member->GetDataSize();
    sub_images_.push_back(std::move(member));
  }
  // A missing, zero or negative count opens no member, and is reported as an invalid file; this
  // also protects the access to the first member below.
  if (sub_images_.empty()) keys.FailInvalid();
  SetDataSize(data_size);

  const qvxImage& first = *sub_images_.front();
  SetPixelSize(first.GetPixelSize());
  CopyPhysicalBounds(first);
  wavelength_ = 0;
  SetMetadata(qvxImageKey::kNoSubImages, static_cast<int32_t>(sub_images_.size()));
  SetMetadata(qvxImageKey::kFormat, "Nivaxo Digital Pathology Image Set (qvxis)");
  SetInitialised();
}

// Close empties the member list but leaves the initialised flag alone, so the flag by itself does
// not prove that a member exists.
qvxImage& qvxImageSetImage::FirstMember(std::string_view operation) const {
  CheckInitialised(operation);
  if (sub_images_.empty() || !sub_images_.front()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            "qvxImageSetImage::" + std::string(operation));
  }
  return *sub_images_.front();
}

int32_t qvxImageSetImage::GetNoChannels() const {
  return FirstMember("GetNoChannels").GetNoChannels();
}

qvxPixelFormatRanges qvxImageSetImage::GetCompatiblePixelFormats() const {
  return FirstMember("GetCompatiblePixelFormats").GetCompatiblePixelFormats();
}

qvxPixelFormat qvxImageSetImage::GetPixelFormat() const {
  return FirstMember("GetPixelFormat").GetPixelFormat();
}

int32_t qvxImageSetImage::GetBitsPerChannel() const {
  CheckInitialised("GetBitsPerChannel");
  // The starting value is the lower bound: members of 8 and 12 bits give 12, and a closed set
  // gives 8.
  int32_t bits = 8;
  for (const std::unique_ptr<qvxImage>& member : sub_images_) {
    if (member) bits = std::max(bits, member->GetBitsPerChannel());
  }
  return bits;
}

void qvxImageSetImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  FirstMember("ConvertTo").ConvertTo(destination, options);
}

void qvxImageSetImage::Close() { sub_images_.clear(); }

std::unique_ptr<qvxImage> qvxOpenImageSetFile(std::unique_ptr<qvxFile> file) {
  return std::make_unique<qvxImageSetImage>(std::move(file));
}
