// The host's side of the request interface for the tests: texts passed in the configured encoding,
// requests freed on scope exit, results read back as a host would.

#pragma once

#include <cstdint>
#include <string>

#include "foundation/text_encoding.h"
#include "qvxread.h"

// Switches the text encoding for one scope and back to UTF-16, the value at load.
class EncodingScope {
 public:
  explicit EncodingScope(int32_t encoding);
  ~EncodingScope();
};

// The encoding that the helpers below write and read.
int32_t HostEncoding();

// A UTF-8 text in the current encoding, zero-terminated.
class HostText {
 public:
  explicit HostText(const std::string& utf8);
  // The pointer leads into this object's own string, so it holds only while the HostText lives. A
  // temporary inside a call's argument list lasts until that call has returned.
  const void* Get() const {
    return is_wide_ ? static_cast<const void*>(wide_.c_str()) : narrow_.c_str();
  }

 private:
  std::u16string wide_;
  std::string narrow_;
  // Fixed at construction, so Get() keeps returning the string that was filled even if the
  // encoding is switched later.
  bool is_wide_ = false;
};

// A text handed back by the library, as UTF-8.
std::string FromHost(const void* text);

// The last recorded code and text of an id.
int32_t LastCode(int32_t id);
std::string LastText(int32_t id);

// Owns one request ID. The setters return the request itself for chaining and report no status, so
// a test learns of errors from Execute() or LastCode().
class Request {
 public:
  explicit Request(int32_t type) : id_(qvxrCreateRequest(type)) {}
  ~Request() {
    if (id_ > 0) qvxrFreeRequest(id_);
  }
  // A copy would hold the same ID, and both destructors would free it.
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  int32_t Id() const { return id_; }

  Request& Set(const std::string& name, int32_t value);
  // Has its own name because Set() would take an int64_t or a float through its int32_t overload
  // and narrow it silently.
  Request& Set64(const std::string& name, int64_t value);
  Request& SetFloat(const std::string& name, float value);
  Request& Set(const std::string& name, const std::string& value);
  // The value must not be null, since a std::string is built from it. A literal 0 still picks the
  // int32_t overload, which matches exactly.
  Request& Set(const std::string& name, const char* value) { return Set(name, std::string(value)); }
  Request& SetPointer(const std::string& name, void* value);

  // Requests that open an image return its ID, above 0, on success; the tests expect 0 from the
  // others.
  int32_t Execute() { return qvxrExecuteRequest(id_); }

  int32_t Int(const std::string& name);
  int64_t Int64(const std::string& name);
  float Float(const std::string& name);
  std::string String(const std::string& name);
  void* Pointer(const std::string& name);

  // The leading :: is needed: inside the class the plain name finds this member, which takes no
  // argument.
  int32_t LastCode() const { return ::LastCode(id_); }
  std::string LastText() const { return ::LastText(id_); }

 private:
  int32_t id_;
};

// Opens the test image, closes it on scope exit.
class TestImage {
 public:
  TestImage(int32_t width, int32_t height);
  ~TestImage();
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;

  int32_t Id() const { return id_; }

 private:
  int32_t id_;
};

// ---- Definitions ----

inline int32_t host_encoding = QVXR_TEXT_UTF16;

inline EncodingScope::EncodingScope(int32_t encoding) {
  // The copy of the setting follows only when the library accepts the encoding. After a refusal
  // the helpers go on in the encoding used before.
  if (qvxrSetOption(QVXR_OPTION_TEXT_ENCODING, encoding) == 0) host_encoding = encoding;
}

inline EncodingScope::~EncodingScope() {
  // Goes back to UTF-16, not to the value found at construction, so the end of an inner scope also
  // ends the effect of an outer one.
  qvxrSetOption(QVXR_OPTION_TEXT_ENCODING, QVXR_TEXT_UTF16);
  host_encoding = QVXR_TEXT_UTF16;
}

inline int32_t HostEncoding() { return host_encoding; }

inline HostText::HostText(const std::string& utf8) {
  switch (host_encoding) {
    case QVXR_TEXT_UTF16:
      wide_ = qvxUtf8ToWide(utf8);
      is_wide_ = true;
      break;
    case QVXR_TEXT_ANSI:
      narrow_ = qvxUtf8ToAnsi(utf8);
      break;
    default:
      narrow_ = utf8;
  }
}

inline std::string FromHost(const void* text) {
  // Keeps a null pointer apart from an empty text: a test that expects "" fails on null, and no
  // std::string is built from it.
  if (text == nullptr) return "(null)";
  switch (host_encoding) {
    case QVXR_TEXT_UTF16:
      return qvxWideToUtf8(static_cast<const char16_t*>(text));
    case QVXR_TEXT_ANSI:
      return qvxAnsiToUtf8(static_cast<const char*>(text));
    default:
      return static_cast<const char*>(text);
  }
}

inline int32_t LastCode(int32_t id) { return qvxrGetLastErrorCode(id); }
inline std::string LastText(int32_t id) { return FromHost(qvxrGetLastErrorString(id)); }

inline Request& Request::Set(const std::string& name, int32_t value) {
  qvxrSetRequestInt(id_, HostText(name).Get(), value);
  return *this;
}

inline Request& Request::Set64(const std::string& name, int64_t value) {
  qvxrSetRequestInt64(id_, HostText(name).Get(), value);
  return *this;
}

inline Request& Request::SetFloat(const std::string& name, float value) {
  qvxrSetRequestFloat(id_, HostText(name).Get(), value);
  return *this;
}

inline Request& Request::Set(const std::string& name, const std::string& value) {
  // Both temporaries live until the end of the statement, so the two pointers are valid throughout
  // the call.
  qvxrSetRequestString(id_, HostText(name).Get(), HostText(value).Get());
  return *this;
}

inline Request& Request::SetPointer(const std::string& name, void* value) {
  qvxrSetRequestPointer(id_, HostText(name).Get(), value);
  return *this;
}

inline int32_t Request::Int(const std::string& name) {
  return qvxrGetRequestInt(id_, HostText(name).Get());
}

inline int64_t Request::Int64(const std::string& name) {
  return qvxrGetRequestInt64(id_, HostText(name).Get());
}

inline float Request::Float(const std::string& name) {
  return qvxrGetRequestFloat(id_, HostText(name).Get());
}

inline std::string Request::String(const std::string& name) {
  return FromHost(qvxrGetRequestString(id_, HostText(name).Get()));
}

inline void* Request::Pointer(const std::string& name) {
  return qvxrGetRequestPointer(id_, HostText(name).Get());
}

inline TestImage::TestImage(int32_t width, int32_t height) {
  Request open(QVXR_REQUEST_OPEN_TEST_IMAGE);
  open.Set("width", width).Set("height", height);
  // The request is freed when the constructor ends; the image stays open under its ID. A failed
  // open is not reported here, but leaves an ID below 1.
  id_ = open.Execute();
}

inline TestImage::~TestImage() {
  // After a failed open there is nothing to close.
  if (id_ < 1) return;
  Request close(QVXR_REQUEST_CLOSE_IMAGE);
  close.Set("ImageID", id_).Execute();
}
