#include "foundation/net/internet_connection.h"

#include <utility>

#include "foundation/format.h"
#include "foundation/log.h"
#include "foundation/module_path.h"
#include "foundation/net/internet_exception.h"
#include "foundation/url_text.h"
#include "foundation/version.h"

namespace {

constexpr int32_t kForbidden = 403;
constexpr int32_t kFirstFailureStatus = 300;

[[noreturn]] void RaiseTransportError(const qvxOsHttpResult& result) {
  std::string info = qvxFormat("%s Error %x", qvxOsHttpTransportName().c_str(), result.error);
  if (!result.error_text.empty()) info.append(": ").append(result.error_text);
  throw qvxInternetException(qvxInternetErrorCode::kConnect, info, true);
}

std::string WithoutBlanksAndDigits(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && !(c >= '0' && c <= '9')) kept += c;
  }
  return kept;
}

bool HasHeader(const std::string& headers, const std::string& name) {
  qvxHttpResponse probe;
  probe.headers = headers;
  return !probe.GetHeader(name).empty();
}

}  // namespace

qvxInternetConnectionBase::qvxInternetConnectionBase(qvxUrl base_url,
                                                     qvxInternetConnectionOptions options)
    : base_url_(std::move(base_url)), options_(std::move(options)) {}

std::string qvxInternetConnectionBase::GetUserAgent() {
  if (user_agent_.empty()) {
    const std::string version = qvxGetProductVersion(qvxGetModulePath()).GetText();
    user_agent_ = qvxFormat("%s/%s (%s)", WithoutBlanksAndDigits(qvxGetModuleDescription()).c_str(),
                            version.c_str(), qvxGetPlatformName().c_str());
  }
  return user_agent_;
}

int32_t qvxInternetConnectionBase::ExecuteRequest(const qvxInternetRequest& request,
                                                  qvxHttpResponse& response) {
  Send(request, response);
  if (response.status != -1 && response.status < kFirstFailureStatus) return response.status;
  RaiseError(response);
  // Only an override that forgets to throw gets here.
  throw qvxInternetException(qvxInternetErrorCode::kInvalidResponse, GetBaseUrl().GetHost(), true);
}

void qvxInternetConnectionBase::RaiseError(const qvxHttpResponse& response) {
  if (response.status == -1) {
    throw qvxInternetException(qvxInternetErrorCode::kConnect, base_url_.GetHost(), true);
  }
  std::string page;
  if (response.body) {
    auto bytes = response.body->Bytes();
    page.assign(bytes.begin(), bytes.end());
  }
  throw qvxInternetException(qvxInternetErrorCode::kServerError, qvxHtmlToText(page), true);
}

qvxInternetConnection::qvxInternetConnection(qvxUrl base_url, qvxInternetConnectionOptions options)
    : qvxInternetConnectionBase(std::move(base_url), std::move(options)) {
  GetUserAgent();
}

void qvxInternetConnection::Send(const qvxInternetRequest& request, qvxHttpResponse& response) {
  const qvxPreparedRequest prepared = request.Prepare();
  const qvxUrl& base = GetBaseUrl();
  // Nothing but http and https ever connects, whatever scheme a link file names.
  if (!base.HasTransportScheme() || base.GetHost().empty()) {
    throw qvxInternetException(qvxInternetErrorCode::kConnect, base.BuildUrl(true), true);
  }
  const std::string query = prepared.query_part.empty() ? "" : prepared.query_part.substr(1);
  const std::string target =
      qvxUrlRequestTarget(qvxUrlCombine(base.GetPath(), prepared.path), query);
  qvxTrace("Requesting: %s\r\n", target.c_str());

  qvxOsHttpExchange exchange;
  exchange.secure = base.IsSecure();
  exchange.host = base.GetHost();
  exchange.port = base.GetPort();
  exchange.target = target;
  exchange.verb = prepared.verb;
  exchange.header_block = prepared.header_block;
  exchange.body = prepared.body.Bytes();
  exchange.head = prepared.head;
  exchange.follow_redirects = prepared.follow_redirects;
  exchange.user_agent = GetUserAgent();
  exchange.body_limit = prepared.head ? 0 : prepared.body_limit;
  exchange.error_body_limit = prepared.head ? 0 : kErrorPageLimit;
  exchange.certificate = chosen_ ? &*chosen_ : nullptr;

  qvxOsHttpResult result = qvxOsHttpSend(exchange);
  if (result.certificate_requested && !chosen_)
    result = SearchCertificate(exchange, std::move(result));
  if (!result.answered) RaiseTransportError(result);
  // A body must announce its length, so that a cut transfer cannot pass for a whole one.
  if (!prepared.head && !HasHeader(result.headers, "Content-Length")) {
    throw qvxInternetException(qvxInternetErrorCode::kConnect, "Content-Length", true);
  }

  response.status = result.status;
  response.headers = std::move(result.headers);
  if (!prepared.head && response.body) {
    if (result.body.empty()) {
      response.body->Free();
    } else {
      response.body->Assign(result.body.data(), static_cast<uint32_t>(result.body.size()),
                            "HTTP Response Buffer");
    }
  }
}

qvxOsHttpResult qvxInternetConnection::SearchCertificate(qvxOsHttpExchange& exchange,
                                                         qvxOsHttpResult answer) {
  const std::vector<qvxOsClientCertificate> certificates =
      qvxOsFindClientCertificates(GetOptions().client_certificate_subject);
  for (const qvxOsClientCertificate& certificate : certificates) {
    exchange.certificate = &certificate;
    qvxOsHttpResult result = qvxOsHttpSend(exchange);
    exchange.certificate = nullptr;
    if (!result.answered) RaiseTransportError(result);
    answer = std::move(result);
    if (answer.status != kForbidden) {
      chosen_ = certificate;
      break;
    }
  }
  return answer;
}
