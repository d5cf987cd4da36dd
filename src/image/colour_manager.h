// The colour profiles of a scanned slide, and the conversion of pixels from the scanner's colour
// space into the output space while they are pasted into a raw buffer.
//
// Conversion switches on only once the manager holds an input profile (the scanner's) and
// SelectScannerProfile has loaded the output profile: "DefaultOutput.icc" in the folder
// "colour_profiles" beside the library, or sRGB when there is no such file. The manager also
// records the file name of the scanner model's own profile.
//
// A manager belongs to one image; the image's use count governs concurrent use. Only the colour
// library's process-wide context is shared, and it is made once whatever the threads.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/geometry.h"
#include "image/pixel_format.h"

class qvxIccProfile;
class qvxColourTransform;
class qvxRawBufferImage;

class qvxColourManager {
 public:
  qvxColourManager();
  ~qvxColourManager();
  qvxColourManager(const qvxColourManager&) = delete;
  qvxColourManager& operator=(const qvxColourManager&) = delete;

  // Records the profile name of a scanner model (maker "Kestravia" or empty) and, once an input
  // profile is held, loads the output profile. True when conversion is on.
  bool SelectScannerProfile(std::string_view maker, std::string_view model);
  // The scanner's profile as ICC bytes; bytes the colour library refuses fail with code 8.
  void SetInputProfile(std::span<const uint8_t> icc);

  bool IsLoaded() const { return loaded_; }
  const std::string& GetProfileName() const { return profile_name_; }

  // Converts the rectangle of the source into the same rectangle of the destination (clipped to
  // both). Without loaded profiles fails with 1043; an empty source buffer with code 8.
  void TransformColours(const qvxRawBufferImage& source, qvxRawBufferImage& destination,
                        qvxRect rect);
  // The transform between two formats, kept while the next call asks for the same pair. 1044
  // when the library makes none.
  const qvxColourTransform& CreateColourTransform(const qvxPixelFormat& source,
                                                  const qvxPixelFormat& destination);

 private:
  void LoadOutputProfile();

  std::unique_ptr<qvxIccProfile> input_profile_;
  std::unique_ptr<qvxIccProfile> output_profile_;
  std::unique_ptr<qvxColourTransform> transform_;
  qvxPixelFormat cached_source_;
  qvxPixelFormat cached_destination_;
  std::string profile_name_;
  bool loaded_ = false;
};
