// The general error texts and the message, log line and XML form of every exception.

#include "foundation/exception.h"

#include <tinyxml.h>

#include "foundation/format.h"
#include "foundation/log.h"
#include "foundation/xml.h"

namespace {

// Code 10 has no row here, so its text comes from the fallback and ends in "(0xa)".
constexpr qvxErrorText kGeneralTexts[] = {
    {qvxErrorCode::kNone, "No error"},
    {qvxErrorCode::kUnexpected, "An unexpected error has occurred"},
    {qvxErrorCode::kOutOfMemory, "Failed to allocate memory"},
    {qvxErrorCode::kFileOpen, "Failed to open a file"},
    {qvxErrorCode::kFileRead, "An error occurred while reading from a file"},
    {qvxErrorCode::kFileWrite, "An error occurred while writing to a file"},
    {qvxErrorCode::kFile, "File error"},
    {qvxErrorCode::kFileTooLarge, "File is too large"},
    {qvxErrorCode::kInvalidParameter, "Invalid parameter"},
    {qvxErrorCode::kConversionRange, "Type conversion out of range"},
    {qvxErrorCode::kValueNotFound, "Value not found"},
    {qvxErrorCode::kLock, "Could not acquire lock"},
    {qvxErrorCode::kNotImplemented, "Not implemented"},
    {qvxErrorCode::kIndexRange, "Index out of range"},
    {qvxErrorCode::kAccessDenied, "Access is denied"},
    {qvxErrorCode::kRemoteServer, "An error was received from a remote server"},
    {qvxErrorCode::kInvalidVersion, "Invalid version number"},
};

}  // namespace

// Takes the first row that matches, by a linear scan. The returned view points at the characters
// the table refers to, so those must outlive it; string literals do.
std::optional<std::string_view> qvxFindErrorText(std::span<const qvxErrorText> table,
                                                 uint32_t code) {
  for (const qvxErrorText& row : table) {
    if (row.code == code) return row.text;
  }
  return std::nullopt;
}

std::string qvxUnknownErrorText(uint32_t code) {
  return qvxFormat("An unknown error has occurred (0x%x)", code);
}

qvxException::qvxException(uint32_t code, std::string info, bool log)
    : code_(code), info_(std::move(info)) {
  // While this constructor runs, virtual calls resolve to this class even when a subclass is being
  // built, so a line logged here can't use a subclass's overrides.
  if (log) Log();
}

std::string qvxException::GetErrorText() const {
  if (const auto text = qvxFindErrorText(kGeneralTexts, code_)) return std::string(*text);
  return qvxUnknownErrorText(code_);
}

std::string qvxException::GetMessage() const {
  // Both parts come through virtual getters, so a subclass that overrides GetInfo or GetErrorText
  // also changes what Log and what() report.
  const std::string info = GetInfo();
  if (info.empty()) return GetErrorText();
  return qvxFormat("%s (%s)", GetErrorText().c_str(), info.c_str());
}

TiXmlElement* qvxException::ToXml(TiXmlNode& parent) const {
  TiXmlElement element("qvxerror");
  // The cast to a signed value makes codes above 0x7FFFFFFF negative in the XML: 0xFFFFFFFF is
  // written as -1.
  qvxXmlAddElement(element, "code", static_cast<int32_t>(GetCode()));
  qvxXmlAddElement(element, "text", GetErrorText());
  qvxXmlAddElement(element, "info", GetInfo());
  // InsertEndChild stores a copy, so the local element may go out of scope; the returned pointer
  // belongs to the parent.
  TiXmlNode* added = parent.InsertEndChild(element);
  return added != nullptr ? added->ToElement() : nullptr;
}

void qvxException::Log() const {
  qvxLog("qvxException thrown with error %i: %s", static_cast<int>(GetCode()),
         GetMessage().c_str());
}

const char* qvxException::what() const noexcept {
  try {
    // The text is kept in a member because the caller gets a bare pointer; it holds until the next
    // what() call or the end of this object.
    what_ = GetMessage();
  } catch (...) {
    // Building the message may itself throw, for instance when memory is short, and leaving a
    // noexcept function that way would terminate the program. A literal needs no allocation.
    return "qvxException";
  }
  return what_.c_str();
}

void qvxFail(qvxFailureHandler handler, uint32_t default_code, const std::string& info) {
  // If the handler returns, control falls through to the throw below, which is what keeps the
  // [[noreturn]] promise.
  if (handler != nullptr) handler(info);
  throw qvxException(default_code, info, true);
}
