// Numbers of the private TIFF tags with which the scanner describes each image of its slide
// file: placement, focal plane, acquisition values, focus points and the restart-marker index.

#pragma once

#include <cstdint>

struct qvxQvxiTag {
  static constexpr uint16_t kTileOffsetsHigh = 65324;
  static constexpr uint16_t kTileByteCountsHigh = 65325;
  static constexpr uint16_t kFileVersion = 65420;
  // The objective magnification; negative for the pictures that are no pyramid level.
  static constexpr uint16_t kLens = 65421;
  static constexpr uint16_t kXOffset = 65422;
  static constexpr uint16_t kYOffset = 65423;
  static constexpr uint16_t kPhysicalZ = 65424;
  static constexpr uint16_t kTissueIndex = 65425;
  static constexpr uint16_t kIndexLow = 65426;
  static constexpr uint16_t kReference = 65427;
  static constexpr uint16_t kSignature = 65428;
  static constexpr uint16_t kSignatureSecondForm = 65429;
  static constexpr uint16_t kDefaultViewingAngle = 65430;
  static constexpr uint16_t kAlwaysShowCopyright = 65431;
  static constexpr uint16_t kIndexHigh = 65432;
  static constexpr uint16_t kFocalPlaneTolerance = 65433;
  static constexpr uint16_t kFilterSetName = 65434;
  static constexpr uint16_t kExposureRatio = 65435;
  static constexpr uint16_t kGainRed = 65436;
  static constexpr uint16_t kGainGreen = 65437;
  static constexpr uint16_t kGainBlue = 65438;
  static constexpr uint16_t kFocusPoints = 65439;
  static constexpr uint16_t kIlluminationMode = 65441;
  static constexpr uint16_t kHardwareSerial = 65442;
  static constexpr uint16_t kMergedPixels = 65443;
  static constexpr uint16_t kJpegQuality = 65444;
  static constexpr uint16_t kRefocusInterval = 65445;
  static constexpr uint16_t kFocusOffset = 65446;
  static constexpr uint16_t kFirmwareVersion = 65448;
  static constexpr uint16_t kCalibrationInfo = 65449;
  static constexpr uint16_t kLabelObscured = 65450;
  static constexpr uint16_t kWaveLength = 65451;
  static constexpr uint16_t kLampAge = 65453;
  static constexpr uint16_t kExposureTime = 65454;
  static constexpr uint16_t kFocusTime = 65455;
  static constexpr uint16_t kScanTime = 65456;
  static constexpr uint16_t kWriteTime = 65457;
  static constexpr uint16_t kFullyAutomaticFocus = 65458;
  static constexpr uint16_t kDefaultGamma = 65500;
  // Where early firmware stored the green gain.
  static constexpr uint16_t kGainGreenEarly = 5437;
};

// The overview picture and the map carry these lenses.
inline constexpr int32_t kQvxiOverviewLens = -1;
inline constexpr int32_t kQvxiMapLens = -2;
