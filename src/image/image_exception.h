// Errors of the image model: codes 1024 to 1044 with their own texts; every other code reads the
// general table. Each one writes its log line when it is constructed.

#pragma once

#include <cstdint>
#include <string>

#include "foundation/exception.h"

struct qvxImageErrorCode {
  static constexpr uint32_t kNotSupported = 1024;
  static constexpr uint32_t kJpeg = 1025;
  static constexpr uint32_t kBufferFull = 1026;
  static constexpr uint32_t kMissingTiffTag = 1027;
  static constexpr uint32_t kUnsupportedFile = 1028;
  static constexpr uint32_t kUninitialised = 1029;
  static constexpr uint32_t kProcessing = 1030;
  static constexpr uint32_t kIncorrectImageType = 1031;
  static constexpr uint32_t kAuthorisation = 1032;
  static constexpr uint32_t kTiff = 1033;
  static constexpr uint32_t kFractionalPixelBytes = 1034;
  static constexpr uint32_t kFractionalChannelBytes = 1035;
  static constexpr uint32_t kAnnotationSave = 1036;
  static constexpr uint32_t kInvalidFile = 1037;
  static constexpr uint32_t kRemoteServer = 1038;
  static constexpr uint32_t kServerUnsupported = 1039;
  static constexpr uint32_t kSignIn = 1040;
  static constexpr uint32_t kServerTooOld = 1041;
  static constexpr uint32_t kConnect = 1042;
  static constexpr uint32_t kNoProfile = 1043;  // has no text of its own
  static constexpr uint32_t kColourTransform = 1044;
};

class qvxImageException : public virtual qvxException {
 public:
  qvxImageException(uint32_t code, std::string info);
  // Copies made while throwing keep code and info and write no line.
  qvxImageException(const qvxImageException&) = default;

  std::string GetErrorText() const override;
};
