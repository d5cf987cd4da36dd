// The exception family of the library: a numeric code, an info text naming what failed, a fixed
// text per code and the message "text (info)". Subclasses bring their own table of texts and fall
// back to the general one for codes they do not know.

#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class TiXmlElement;
class TiXmlNode;

// The general codes, shared by every exception class.
struct qvxErrorCode {
  static constexpr uint32_t kNone = 0;
  static constexpr uint32_t kUnexpected = 1;
  static constexpr uint32_t kOutOfMemory = 2;
  static constexpr uint32_t kFileOpen = 3;
  static constexpr uint32_t kFileRead = 4;
  static constexpr uint32_t kFileWrite = 5;
  static constexpr uint32_t kFile = 6;
  static constexpr uint32_t kFileTooLarge = 7;
  static constexpr uint32_t kInvalidParameter = 8;
  static constexpr uint32_t kConversionRange = 9;
  static constexpr uint32_t kBinaryConversion = 10;  // has no text of its own
  static constexpr uint32_t kValueNotFound = 11;
  static constexpr uint32_t kLock = 12;
  static constexpr uint32_t kNotImplemented = 13;
  static constexpr uint32_t kIndexRange = 14;
  static constexpr uint32_t kAccessDenied = 15;
  static constexpr uint32_t kRemoteServer = 16;
  static constexpr uint32_t kInvalidVersion = 17;
};

// One row of a table of error texts.
struct qvxErrorText {
  uint32_t code;
  std::string_view text;
};

// The text of a code in a table, or none.
std::optional<std::string_view> qvxFindErrorText(std::span<const qvxErrorText> table,
                                                 uint32_t code);
// "An unknown error has occurred (0x%x)".
std::string qvxUnknownErrorText(uint32_t code);

class qvxException : public std::exception {
 public:
  // With log set, the constructor appends the exception's log line. Subclasses pass false and
  // call Log themselves once constructed, so that the line carries their own text.
  explicit qvxException(uint32_t code, std::string info = {}, bool log = false);
  qvxException(const qvxException&) = default;
  qvxException& operator=(const qvxException&) = default;
  ~qvxException() override = default;

  // GetErrorText() alone when the info is empty, else "%s (%s)" of the two.
  virtual std::string GetMessage() const;
  virtual std::string GetInfo() const { return info_; }
  virtual uint32_t GetCode() const { return code_; }
  // The general table; an unknown code reads "An unknown error has occurred (0x%x)".
  virtual std::string GetErrorText() const;
  // An element "qvxerror" with the children "code", "text" and "info", appended to the parent.
  virtual TiXmlElement* ToXml(TiXmlNode& parent) const;

  // Writes "qvxException thrown with error %i: %s" with GetMessage() to the log file.
  void Log() const;

  const char* what() const noexcept override;

 private:
  uint32_t code_;
  std::string info_;
  mutable std::string what_;
};

// How a low-level helper reports bad input when the caller wants its own exception (the image
// readers throw their "file is invalid"). A handler should throw; if it returns, or none is
// given, the helper throws qvxException with its default code, logged.
using qvxFailureHandler = void (*)(const std::string& info);
[[noreturn]] void qvxFail(qvxFailureHandler handler, uint32_t default_code,
                          const std::string& info);
