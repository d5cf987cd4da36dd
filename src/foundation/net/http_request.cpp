#include "foundation/net/http_request.h"

#include <utility>

void qvxInternetRequest::SetHeader(const std::string& name, const std::string& value) {
  headers_[name] = value;
}

std::string qvxInternetRequest::BuildHeaderText() const {
  std::string text;
  for (const auto& [name, value] : headers_) {
    text.append(name).append(": ").append(value).append("\r\n");
  }
  return text + "Connection: keep-alive\r\n";
}

qvxRawInternetRequest::qvxRawInternetRequest(qvxUrl target, bool follow_redirects)
    : target_(std::move(target)), follow_redirects_(follow_redirects) {}

qvxPreparedRequest qvxRawInternetRequest::Prepare() const {
  qvxPreparedRequest prepared;
  prepared.head = head_;
  prepared.verb = head_ ? "HEAD" : body_.GetSize() > 0 ? "POST" : "GET";
  prepared.path = target_.GetPath();
  if (!target_.GetQuery().empty())
    prepared.query_part = std::string("?").append(target_.GetQuery());
  prepared.body = body_;
  prepared.header_block = BuildHeaderText();
  prepared.follow_redirects = follow_redirects_;
  prepared.body_limit = body_limit_;
  return prepared;
}
