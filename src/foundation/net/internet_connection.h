// A connection to one server: sends requests and turns every failure into a network exception.
// A server that asks for a client certificate gets the user's personal certificates offered one
// after another; the first that it does not refuse stays chosen for the connection's later
// requests. Connections themselves are kept open below, by the system's transport.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/net/http_request.h"
#include "foundation/net/http_response.h"
#include "foundation/net/url.h"
#include "platform/http_transport.h"

struct qvxInternetConnectionOptions {
  // Certificates whose subject contains this text are offered; empty offers all.
  std::string client_certificate_subject;
};

class qvxInternetConnectionBase {
 public:
  qvxInternetConnectionBase(qvxUrl base_url, qvxInternetConnectionOptions options);
  virtual ~qvxInternetConnectionBase() = default;

  // Send, then the status when it is below 300; anything else raises.
  virtual int32_t ExecuteRequest(const qvxInternetRequest& request, qvxHttpResponse& response);
  virtual void Send(const qvxInternetRequest& request, qvxHttpResponse& response) = 0;
  // 0x3801 with the page's text when there is a status, else 0x3805 with the host.
  [[noreturn]] virtual void RaiseError(const qvxHttpResponse& response);

  // "Description/version (platform)", computed once.
  std::string GetUserAgent();
  const qvxUrl& GetBaseUrl() const { return base_url_; }

 protected:
  const qvxInternetConnectionOptions& GetOptions() const { return options_; }

 private:
  qvxUrl base_url_;
  std::string user_agent_;
  qvxInternetConnectionOptions options_;
};

// The connection over the system's HTTP transport.
class qvxInternetConnection : public qvxInternetConnectionBase {
 public:
  // An error page keeps at most this many bytes of its body.
  static constexpr uint32_t kErrorPageLimit = 64 * 1024;

  qvxInternetConnection(qvxUrl base_url, qvxInternetConnectionOptions options);

  void Send(const qvxInternetRequest& request, qvxHttpResponse& response) override;

  const std::optional<qvxOsClientCertificate>& GetChosenCertificate() const { return chosen_; }

 private:
  // Offers the personal certificates in turn; a 403 moves on to the next.
  qvxOsHttpResult SearchCertificate(qvxOsHttpExchange& exchange, qvxOsHttpResult answer);

  std::optional<qvxOsClientCertificate> chosen_;
};
