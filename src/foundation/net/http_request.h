// The requests of the HTTP client: a request names its headers and turns into a prepared request
// (verb, path, query, header block, body) just before it is sent.

#pragma once

#include <cstdint>
#include <string>

#include "foundation/buffer.h"
#include "foundation/net/url.h"
#include "foundation/object_map.h"

struct qvxPreparedRequest {
  std::string path;
  std::string query_part;  // "?" and the query, or empty
  std::string verb;
  std::string header_block;
  qvxBuffer body;
  bool follow_redirects = false;
  // The most body bytes kept from an answer below 300; the transfer stops there. Answers of
  // 300 and above keep at most an error page's worth.
  uint32_t body_limit = static_cast<uint32_t>(qvxBuffer::kMaxSize);
  bool head = false;
};

class qvxInternetRequest {
 public:
  virtual ~qvxInternetRequest() = default;
  virtual qvxPreparedRequest Prepare() const = 0;

  // Replaces a header of the same name, whatever its case, or adds one.
  void SetHeader(const std::string& name, const std::string& value);
  // "Name: value\r\n" for every header in name order, then "Connection: keep-alive\r\n".
  std::string BuildHeaderText() const;

 private:
  qvxObjectMap<std::string> headers_;
};

class qvxRawInternetRequest : public qvxInternetRequest {
 public:
  qvxRawInternetRequest(qvxUrl target, bool follow_redirects);

  void SetHead() { head_ = true; }
  void SetBody(const qvxBuffer& body) { body_ = body; }
  void SetBodyLimit(uint32_t limit) { body_limit_ = limit; }
  // HEAD when set, else POST when the body holds bytes, else GET.
  qvxPreparedRequest Prepare() const override;

 private:
  qvxUrl target_;
  qvxBuffer body_;
  bool head_ = false;
  bool follow_redirects_ = false;
  uint32_t body_limit_ = static_cast<uint32_t>(qvxBuffer::kMaxSize);
};
