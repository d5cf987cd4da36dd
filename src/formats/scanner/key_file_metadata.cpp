/*
 * Copies descriptive entries of a slide's key file into an image's metadata, translating the
 * file's key names into property keys.
 */
#include "formats/scanner/key_file_metadata.h"

#include <utility>

#include "image/property_keys.h"

void qvxStoreKeyFileMetadata(qvxImage& image, const qvxSlideKeyFile& keys) {
  const std::pair<const char*, const qvxPropertyKey*> copied[] = {
      {"Reference", &qvxImageKey::kReference},
      {"Creator", &qvxImageKey::kCreator},
      {"ExposureMultiplier", &qvxImageKey::kExposureRatio},
      {"GainRed", &qvxImageKey::kGainRed},
      {"GainGreen", &qvxImageKey::kGainGreen},
      {"GainBlue", &qvxImageKey::kGainBlue},
      {"IlluminationMode", &qvxImageKey::kIlluminationMode},
      {"CubeName", &qvxImageKey::kFilterSetName},
      {"HardwareModel", &qvxImageKey::kHardwareModel},
      {"HardwareSerial", &qvxImageKey::kHardwareSerial},
      {"DefaultViewingAngle", &qvxImageKey::kDefaultViewingAngle},
  };
  for (const auto& [name, key] : copied) {
    // An entry absent from the file leaves the image's existing value untouched; one that is
    // present is passed on as text.
    if (const std::optional<std::string> text = keys.Text(name)) image.SetMetadata(*key, *text);
  }
  // Unlike the entries above, gamma is set even when the file lacks it, falling back to 1.8.
  image.SetMetadata(qvxImageKey::kDefaultGamma, keys.Value("DefaultGamma", 1.8f));
}
