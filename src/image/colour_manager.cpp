/*
 * Converts image rows from a scanner's colours to output colours through Little CMS.
 * SetInputProfile supplies the scanner's ICC profile, and SelectScannerProfile then loads the
 * output profile and marks the manager loaded, which TransformColours requires before it touches a
 * pixel. TransformColours takes its transform from CreateColourTransform, which keeps the last one
 * built, so replacing either profile drops that transform.
 */
#include "image/colour_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/file_system.h"
#include "foundation/io/local_file.h"
#include "foundation/module_path.h"
#include "foundation/no_case.h"
#include "image/colour_library.h"
#include "image/image.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

namespace {

struct ScannerProfile {
  std::string_view model_prefix;
  std::string_view profile_name;
};

// Tested in this order; the first prefix the model begins with wins.
constexpr std::array<ScannerProfile, 5> kScannerProfiles{{
    {"T5501", "QVX-KB.icm"},
    {"T5503", "QVX-KA.icm"},
    {"T5502", "QVX-KA.icm"},
    {"T5505", "QVX-KD.icm"},
    {"T5504", "QVX-KC.icm"},
}};

constexpr std::string_view kScannerMaker = "Kestravia";
constexpr const char* kProfileFolder = "colour_profiles";
constexpr const char* kOutputProfile = "DefaultOutput.icc";

uint32_t BytesPerSample(const qvxPixelFormat& format) {
  return format.bits_per_channel <= 8 ? 1 : 2;
}

// RGB samples of a depth other than 8 or 16 bits are first stretched to the full 16-bit range,
// which is what the library reads 16-bit samples as.
bool Stretches(const qvxPixelFormat& format) {
  // Grey samples never stretch. The bounds keep the divisor in Stretch between 1 (1 bit) and 32767
  // (15 bits).
  return format.channels == 3 && format.bits_per_channel != 8 && format.bits_per_channel != 16 &&
         format.bits_per_channel >= 1 && format.bits_per_channel < 16;
}

// Describes the row handed to the library, which for a stretched source is the two-byte copy.
// Stretch keeps the sample order, so the swap flag still follows the source format.
qvxColourPixelType InputType(const qvxPixelFormat& format) {
  return {format.channels, Stretches(format) ? 2u : BytesPerSample(format),
          format.channel_order == qvxChannelOrder::kBgr};
}

qvxColourPixelType OutputType(const qvxPixelFormat& format) {
  return {format.channels, BytesPerSample(format), format.channel_order == qvxChannelOrder::kBgr};
}

// v / (2^bits - 1) x 65535 in single precision, rounded half away from zero; a sample above the
// depth's largest value reads as the largest.
void Stretch(const uint8_t* row, const qvxPixelFormat& format, uint32_t pixels,
             std::vector<uint16_t>& out) {
  // With 10 bits top is 1023, so 512 becomes 32800, 1023 becomes 65535, and a stray 1500 is
  // clamped to 65535 too.
  const auto top = static_cast<float>((1u << format.bits_per_channel) - 1);
  const size_t samples = static_cast<size_t>(pixels) * 3;
  out.resize(samples);
  const bool bytes = BytesPerSample(format) == 1;
  for (size_t i = 0; i < samples; ++i) {
    // Two-byte samples are stored low byte first.
    const uint32_t v = bytes ? row[i] : static_cast<uint32_t>(row[2 * i] | (row[2 * i + 1] << 8));
    const float scaled = std::round(std::min(static_cast<float>(v), top) / top * 65535.0f);
    out[i] = static_cast<uint16_t>(scaled);
  }
}

}  // namespace

qvxColourManager::qvxColourManager() = default;

qvxColourManager::~qvxColourManager() = default;

// An empty maker is taken as the known one. A model without a matching prefix leaves the earlier
// profile name in place. The result tells whether the manager is loaded, not whether the model
// matched: without an input profile nothing is loaded here, so SetInputProfile has to come first.
bool qvxColourManager::SelectScannerProfile(std::string_view maker, std::string_view model) {
  if (maker.empty() || qvxCompareNoCase(maker, kScannerMaker) == 0) {
    for (const ScannerProfile& row : kScannerProfiles) {
      if (qvxStartsWithNoCase(model, row.model_prefix)) {
        profile_name_ = std::string(row.profile_name);
        break;
      }
    }
  }
  if (input_profile_) {
    LoadOutputProfile();
    loaded_ = true;
  }
  return loaded_;
}

void qvxColourManager::LoadOutputProfile() {
  const std::string path = qvxPathCombine(qvxGetPathBesideModule(kProfileFolder), kOutputProfile);
  // The cached transform is keyed by pixel formats alone, so it has to go whenever a profile
  // changes or it would be reused with the old colours.
  transform_.reset();
  output_profile_.reset();
  if (!qvxFileExists(path)) {
    // Without a profile file beside the module, output is the library's built-in sRGB.
    output_profile_ = std::make_unique<qvxIccProfile>(qvxIccProfile::Srgb());
    return;
  }
  qvxSimpleFile file(path, qvxFileMode::kRead | qvxFileMode::kTolerant);
  if (!file.IsOpen()) return;
  const qvxBuffer bytes = file.ReadBuffer("colour profile");
  if (auto profile = qvxIccProfile::FromMemory(bytes.Bytes())) {
    output_profile_ = std::make_unique<qvxIccProfile>(std::move(*profile));
  }
}

// The bytes are parsed before any member changes, so rejected or empty data throws and leaves the
// earlier profile and transform in use.
void qvxColourManager::SetInputProfile(std::span<const uint8_t> icc) {
  std::optional<qvxIccProfile> profile = qvxIccProfile::FromMemory(icc);
  if (!profile) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxColourManager::SetInputProfile");
  }
  transform_.reset();
  input_profile_ = std::make_unique<qvxIccProfile>(std::move(*profile));
}

// Returns a reference to the single cached transform, valid until a call with other formats or a
// profile change replaces it.
const qvxColourTransform& qvxColourManager::CreateColourTransform(
    const qvxPixelFormat& source, const qvxPixelFormat& destination) {
  if (transform_ && source == cached_source_ && destination == cached_destination_) {
    return *transform_;
  }
  transform_.reset();
  // The key is stored before creation, yet a failure is not cached: transform_ stays null, so the
  // next call tries again.
  cached_source_ = source;
  cached_destination_ = destination;
  std::vector<const qvxIccProfile*> profiles;
  // Order matters: the transform runs from the first profile's space to the last one's.
  if (input_profile_) profiles.push_back(input_profile_.get());
  if (output_profile_) profiles.push_back(output_profile_.get());
  const bool whole_bytes =
      source.packing == qvxPacking::kWholeBytes && destination.packing == qvxPacking::kWholeBytes;
  if (whole_bytes && input_profile_) {
    transform_ = qvxColourTransform::Create(profiles, InputType(source), OutputType(destination));
  }
  if (!transform_) {
    throw qvxImageException(qvxImageErrorCode::kColourTransform,
                            "Failed to create colour transform");
  }
  return *transform_;
}

void qvxColourManager::TransformColours(const qvxRawBufferImage& source,
                                        qvxRawBufferImage& destination, qvxRect rect) {
  if (!loaded_) {
    throw qvxImageException(qvxImageErrorCode::kNoProfile,
                            "Cannot transform image with no colour profile");
  }
  if (source.GetBuffer().GetSize() == 0) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            "Cannot apply colour tranformation on an empty buffer");
  }
  // Whole rows of the rectangle are converted, so it must lie in both images.
  rect = qvxIntersect(qvxIntersect(rect, source.GetBounds()), destination.GetBounds());
  // A rectangle outside either image is no error; nothing is written. If 100 columns are asked for
  // and the images are 80 and 60 wide, 60 are converted.
  if (rect.IsEmpty()) return;
  const qvxPixelFormat source_format = source.GetPixelFormat();
  const qvxPixelFormat destination_format = destination.GetPixelFormat();
  const auto pixels = static_cast<uint32_t>(rect.Width());
  std::vector<uint16_t> stretched;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* in = source.GetPixelAddress({rect.left, y});
    uint8_t* out = destination.GetPixelAddress({rect.left, y});
    // Only the first row can build a transform; later rows have the same formats and get the
    // cached one.
    const qvxColourTransform& transform = CreateColourTransform(source_format, destination_format);
    if (Stretches(source_format)) {
      Stretch(in, source_format, pixels, stretched);
      transform.Apply(stretched.data(), out, pixels);
    } else {
      transform.Apply(in, out, pixels);
    }
  }
}

// Throws for a null manager or one not yet loaded, so the profile name reaches the metadata only
// from a loaded manager.
void qvxImage::SetColourProfile(qvxColourManager* manager) {
  colour_manager_ = manager;
  if (!manager || !manager->IsLoaded()) {
    throw qvxImageException(qvxImageErrorCode::kNoProfile, "No profile has been loaded");
  }
  SetMetadata(qvxImageKey::kColourProfile, manager->GetProfileName());
}
