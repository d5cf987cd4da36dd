// The metadata keys that the image classes write and read, and the names under which images
// keep their associated pictures. A host reaches the same values by key text ("qvxImage.Lens");
// keys compare without case, so a key built at run time equals the constant.
//
// The constants are built during static initialisation; nothing may read them from another
// static initialiser.

#pragma once

#include "foundation/property_key.h"

// Keys whose first part is "qvxImage". Each constant is a single inline object shared by all
// source files that include the header, so a new key needs no definition elsewhere. The constant's
// name is for C++ callers only and can change freely, but the strings are what a host spells out:
// changing one makes a different key, and a value stored under the old text is no longer found by
// it. A new name must differ from the others in more than case, or the two keys are equal.
struct qvxImageKey {
  static inline const qvxPropertyKey kLens{"qvxImage", "Lens"};
  static inline const qvxPropertyKey kPhysicalZ{"qvxImage", "PhysicalZ"};
  // Only case is ignored, not spelling: "backgroundcolor" is this key, "BackgroundColour" is not.
  // Compare kColourProfile, which is spelled with the u.
  static inline const qvxPropertyKey kBackgroundColor{"qvxImage", "BackgroundColor"};
  static inline const qvxPropertyKey kReference{"qvxImage", "Reference"};
  static inline const qvxPropertyKey kCreator{"qvxImage", "Creator"};
  static inline const qvxPropertyKey kHardwareMake{"qvxImage", "HardwareMake"};
  static inline const qvxPropertyKey kHardwareModel{"qvxImage", "HardwareModel"};
  static inline const qvxPropertyKey kHardwareSerial{"qvxImage", "HardwareSerial"};
  static inline const qvxPropertyKey kFirmwareVersion{"qvxImage", "FirmwareVersion"};
  static inline const qvxPropertyKey kCreationDateTime{"qvxImage", "CreationDateTime"};
  static inline const qvxPropertyKey kCalibrationInfo{"qvxImage", "CalibrationInfo"};
  static inline const qvxPropertyKey kDefaultViewingAngle{"qvxImage", "DefaultViewingAngle"};
  static inline const qvxPropertyKey kCopyright{"qvxImage", "Copyright"};
  static inline const qvxPropertyKey kAlwaysShowCopyright{"qvxImage", "AlwaysShowCopyright"};
  static inline const qvxPropertyKey kFocalPlaneTolerance{"qvxImage", "FocalPlaneTolerance"};
  static inline const qvxPropertyKey kFilterSetName{"qvxImage", "FilterSetName"};
  static inline const qvxPropertyKey kExposureRatio{"qvxImage", "ExposureRatio"};
  static inline const qvxPropertyKey kExposureTime{"qvxImage", "ExposureTime"};
  // The gains have one key per colour and no key for the three together, so code that copies or
  // clears them has to name each one.
  static inline const qvxPropertyKey kGainRed{"qvxImage", "GainRed"};
  static inline const qvxPropertyKey kGainGreen{"qvxImage", "GainGreen"};
  static inline const qvxPropertyKey kGainBlue{"qvxImage", "GainBlue"};
  static inline const qvxPropertyKey kWaveLength{"qvxImage", "WaveLength"};
  static inline const qvxPropertyKey kLampAge{"qvxImage", "LampAge"};
  static inline const qvxPropertyKey kIlluminationMode{"qvxImage", "IlluminationMode"};
  static inline const qvxPropertyKey kMergedPixels{"qvxImage", "MergedPixels"};
  static inline const qvxPropertyKey kJpegQuality{"qvxImage", "JpegQuality"};
  static inline const qvxPropertyKey kRefocusInterval{"qvxImage", "RefocusInterval"};
  static inline const qvxPropertyKey kFocusOffset{"qvxImage", "FocusOffset"};
  static inline const qvxPropertyKey kLabelObscured{"qvxImage", "LabelObscured"};
  // The edges are four separate keys, listed top, left, bottom, right. Code that builds a
  // rectangle from them should match them by name, not by their place in this list.
  static inline const qvxPropertyKey kLabelTop{"qvxImage", "LabelTop"};
  static inline const qvxPropertyKey kLabelLeft{"qvxImage", "LabelLeft"};
  static inline const qvxPropertyKey kLabelBottom{"qvxImage", "LabelBottom"};
  static inline const qvxPropertyKey kLabelRight{"qvxImage", "LabelRight"};
  static inline const qvxPropertyKey kLabelAngle{"qvxImage", "LabelAngle"};
  // Neither this key nor the two after it names a unit in its text, so writer and reader have to
  // agree on one.
  static inline const qvxPropertyKey kFocusTime{"qvxImage", "FocusTime"};
  static inline const qvxPropertyKey kScanTime{"qvxImage", "ScanTime"};
  static inline const qvxPropertyKey kWriteTime{"qvxImage", "WriteTime"};
  static inline const qvxPropertyKey kFullyAutomaticFocus{"qvxImage", "FullyAutomaticFocus"};
  static inline const qvxPropertyKey kUncompressedFileSize{"qvxImage", "UncompressedFileSize"};
  static inline const qvxPropertyKey kName{"qvxImage", "Name"};
  static inline const qvxPropertyKey kDenyCopyAndExport{"qvxImage", "DenyCopyAndExport"};
  static inline const qvxPropertyKey kCompressionType{"qvxImage", "CompressionType"};
  static inline const qvxPropertyKey kTitle{"qvxImage", "Title"};
  static inline const qvxPropertyKey kNoSubImages{"qvxImage", "NoSubImages"};
  static inline const qvxPropertyKey kDefaultGamma{"qvxImage", "DefaultGamma"};
  static inline const qvxPropertyKey kDescription{"qvxImage", "Description"};
  static inline const qvxPropertyKey kNoFocusPoints{"qvxImage", "NoFocusPoints"};
  // Singular, unlike kNoFocusPoints above: "FocusPoints" would be another key.
  static inline const qvxPropertyKey kFocusPoint{"qvxImage", "FocusPoint"};
  static inline const qvxPropertyKey kBarcode{"qvxImage", "Barcode"};
  static inline const qvxPropertyKey kFormat{"qvxImage", "Format"};
  // Separate from kUncompressedFileSize: a value set under one is not found under the other.
  static inline const qvxPropertyKey kDataSize{"qvxImage", "DataSize"};
  // Belongs to the "qvxImage" group despite its name, so a host asks for "qvxImage.ServeID"; the
  // same name after "qvxServeImage" would be another key.
  static inline const qvxPropertyKey kServeID{"qvxImage", "ServeID"};
  static inline const qvxPropertyKey kBitsPerChannel{"qvxImage", "BitsPerChannel"};
  // "No" goes with a number here, as in GetNoChannels(), which returns 3 for the Mandelbrot image.
  static inline const qvxPropertyKey kNoChannels{"qvxImage", "NoChannels"};
  static inline const qvxPropertyKey kColourProfile{"qvxImage", "ColourProfile"};
  static inline const qvxPropertyKey kPyramidRatio{"qvxImage", "PyramidRatio"};
  static inline const qvxPropertyKey kSlideImage{"qvxImage", "SlideImage"};
  static inline const qvxPropertyKey kLabelImage{"qvxImage", "LabelImage"};
  static inline const qvxPropertyKey kBlobMap{"qvxImage", "BlobMap"};
};

// Values of the scanner's own slide file.
struct qvxQvxiImageKey {
  // The first part keeps this group apart from "qvxImage": a name may occur in both and still make
  // two keys. A host reaches this one as "qvxQvxiImage.FileVersion".
  static inline const qvxPropertyKey kFileVersion{"qvxQvxiImage", "FileVersion"};
  static inline const qvxPropertyKey kTissueIndex{"qvxQvxiImage", "TissueIndex"};
  // Close in wording to kFocusPoint and kNoFocusPoints, but those are under "qvxImage", so a
  // lookup with that first part does not find this value.
  static inline const qvxPropertyKey kFocusPointsOffset{"qvxQvxiImage", "FocusPointsOffset"};
};

// Values of an image-server connection.
struct qvxServeImageKey {
  // All five keys of this group need the first part "qvxServeImage"; "qvxImage.Username" would not
  // match.
  static inline const qvxPropertyKey kUsername{"qvxServeImage", "Username"};
  static inline const qvxPropertyKey kHostname{"qvxServeImage", "Hostname"};
  static inline const qvxPropertyKey kEncryptionStrength{"qvxServeImage", "EncryptionStrength"};
  static inline const qvxPropertyKey kAddress{"qvxServeImage", "Address"};
  static inline const qvxPropertyKey kCustom{"qvxServeImage", "Custom"};
};
