// The HTTP exchange over WinHTTP. One session per user agent, client certificate and proxy keeps
// the connections, which WinHTTP pools per server and reuses between exchanges. Proxies come
// from the user's settings, asked for every request: automatic detection and configuration
// scripts, a fixed proxy, or the machine's default proxy for WinHTTP.
// Server certificates are verified against the system's roots; a client certificate comes from
// the user's personal store.

#include "platform/http_transport.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/windows/certificate_store.h"
#include "platform/windows/wide_text.h"

namespace {

constexpr int kResolveTimeoutMilliseconds = 0;  // the system's own
constexpr int kConnectTimeoutMilliseconds = 30 * 1000;
// A server that sends nothing for this long is given up, rather than waited for forever.
constexpr int kStallMilliseconds = 60 * 1000;
constexpr DWORD kMaxRedirects = 10;
constexpr size_t kReadChunk = 64 * 1024;

struct InternetDeleter {
  void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetDeleter>;

// The proxy that the user's settings give for a URL, or none for a direct connection.
struct ProxyChoice {
  std::wstring proxy;
  std::wstring bypass;
};

struct IeConfig : WINHTTP_CURRENT_USER_IE_PROXY_CONFIG {
  IeConfig() : WINHTTP_CURRENT_USER_IE_PROXY_CONFIG{} {}
  ~IeConfig() {
    if (lpszAutoConfigUrl != nullptr) ::GlobalFree(lpszAutoConfigUrl);
    if (lpszProxy != nullptr) ::GlobalFree(lpszProxy);
    if (lpszProxyBypass != nullptr) ::GlobalFree(lpszProxyBypass);
  }
  IeConfig(const IeConfig&) = delete;
  IeConfig& operator=(const IeConfig&) = delete;
};

struct ProxyInfo : WINHTTP_PROXY_INFO {
  ProxyInfo() : WINHTTP_PROXY_INFO{} {}
  ~ProxyInfo() {
    if (lpszProxy != nullptr) ::GlobalFree(lpszProxy);
    if (lpszProxyBypass != nullptr) ::GlobalFree(lpszProxyBypass);
  }
  ProxyInfo(const ProxyInfo&) = delete;
  ProxyInfo& operator=(const ProxyInfo&) = delete;

  std::optional<ProxyChoice> Choice() const {
    if (dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || lpszProxy == nullptr) return {};
    return ProxyChoice{lpszProxy, lpszProxyBypass != nullptr ? lpszProxyBypass : L""};
  }
};

// Asked for every request, as the user may change the settings while a slide is open: a
// configuration script or automatic detection when the user's settings ask for them, else the
// user's fixed proxy, else the machine's default proxy for WinHTTP.
std::optional<ProxyChoice> FindProxy(HINTERNET session, const std::wstring& url) {
  IeConfig config;
  const bool have_config = ::WinHttpGetIEProxyConfigForCurrentUser(&config) != 0;
  WINHTTP_AUTOPROXY_OPTIONS automatic{};
  if (have_config && config.lpszAutoConfigUrl != nullptr) {
    automatic.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    automatic.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
  } else if (!have_config || config.fAutoDetect) {
    automatic.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
    automatic.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (automatic.dwFlags != 0) {
    automatic.fAutoLogonIfChallenged = TRUE;
    ProxyInfo found;
    if (::WinHttpGetProxyForUrl(session, url.c_str(), &automatic, &found)) return found.Choice();
  }
  if (have_config && config.lpszProxy != nullptr) {
    return ProxyChoice{config.lpszProxy, config.lpszProxyBypass ? config.lpszProxyBypass : L""};
  }
  ProxyInfo machine;
  if (::WinHttpGetDefaultProxyConfiguration(&machine)) return machine.Choice();
  return {};
}

// Sessions by user agent, client certificate and proxy. A connection on which the server was
// refused a certificate, or given one, serves only requests that offer the same; a session's
// proxy is its own (WinHTTP takes one per request too, but Wine only per session). Handles stay
// open for the life of the process: closing them while the DLL unloads would wait on WinHTTP's
// own threads under the loader's lock.
class Sessions {
 public:
  static Sessions& Instance() {
    static Sessions* sessions = new Sessions;
    return *sessions;
  }

  HINTERNET Session(const std::string& user_agent, const std::string& certificate,
                    const std::optional<ProxyChoice>& proxy) {
    std::lock_guard lock(mutex_);
    Key key(user_agent, certificate, proxy ? proxy->proxy : L"", proxy ? proxy->bypass : L"");
    auto found = sessions_.find(key);
    if (found != sessions_.end()) return found->second;
    const std::wstring agent = qvxWinWiden(user_agent);
    HINTERNET session =
        proxy ? ::WinHttpOpen(
                    agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy->proxy.c_str(),
                    proxy->bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : proxy->bypass.c_str(), 0)
              : ::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    if (session != nullptr) sessions_.emplace(std::move(key), session);
    return session;
  }

 private:
  using Key = std::tuple<std::string, std::string, std::wstring, std::wstring>;

  std::mutex mutex_;
  std::map<Key, HINTERNET> sessions_;
};

// The system's texts of the secure-connection errors, for a system whose WinHTTP has none
// (Wine's).
constexpr std::pair<DWORD, const char*> kSecureErrorTexts[] = {
    {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, "The date of the server's certificate is invalid"},
    {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, "The server's certificate names another host"},
    {ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, "The server asks for a client certificate"},
    {ERROR_WINHTTP_SECURE_INVALID_CA,
     "The server's certificate is not signed by a trusted authority"},
    {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, "An error occurred in the secure channel support"},
    {ERROR_WINHTTP_SECURE_FAILURE, "A security error occurred with the server's certificate"},
};

void Fail(qvxOsHttpResult& result, DWORD error) {
  result.answered = false;
  result.headers.clear();
  result.body.clear();
  result.error = error;
  result.error_text = qvxWinErrorText(error, L"winhttp.dll");
  if (result.error_text != "error " + std::to_string(error)) return;
  for (const auto& [code, text] : kSecureErrorTexts) {
    if (code == error) result.error_text = text;
  }
}

// What was wrong with the server's certificate, as WinHTTP reports it to a status callback
// before the send fails with ERROR_WINHTTP_SECURE_FAILURE.
constexpr std::pair<DWORD, const char*> kCertificateFailures[] = {
    {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA,
     "the server's certificate is not signed by a trusted authority"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, "the server's certificate names another host"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID,
     "the server's certificate has expired or is not yet valid"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, "the server's certificate has been revoked"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED,
     "the revocation of the server's certificate could not be checked"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE,
     "the server's certificate is not meant for servers"},
    {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, "the server's certificate is invalid"},
    {WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR, "the secure channel failed"},
};

void CALLBACK NoteSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, void* information,
                                DWORD length) {
  if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || context == 0 || information == nullptr ||
      length < sizeof(DWORD)) {
    return;
  }
  *reinterpret_cast<DWORD*>(context) |= *static_cast<const DWORD*>(information);
}

std::string CertificateFailureText(DWORD flags) {
  std::string text;
  for (const auto& [flag, reason] : kCertificateFailures) {
    if (flags & flag) text.append(text.empty() ? "" : "; ").append(reason);
  }
  return text;
}

std::wstring HeaderLines(const qvxOsHttpExchange& exchange) {
  // Every request goes to the origin server, past any cache on the way.
  return qvxWinWiden(exchange.header_block + "Pragma: no-cache\r\nCache-Control: no-cache\r\n");
}

void ConfigureRequest(HINTERNET request, const qvxOsHttpExchange& exchange) {
  ::WinHttpSetTimeouts(request, kResolveTimeoutMilliseconds, kConnectTimeoutMilliseconds,
                       kStallMilliseconds, kStallMilliseconds);
  DWORD policy = exchange.follow_redirects ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP
                                           : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  ::WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  DWORD redirects = kMaxRedirects;
  ::WinHttpSetOption(request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                     sizeof redirects);
  if (!exchange.secure) return;
  if (exchange.certificate == nullptr) return;
  qvxWinCertificate certificate = qvxWinFindCertificate(exchange.certificate->certificate_file);
  if (certificate) {
    ::WinHttpSetOption(request, WINHTTP_OPTION_CLIENT_CERT_CONTEXT,
                       const_cast<CERT_CONTEXT*>(certificate.get()), sizeof(CERT_CONTEXT));
  }
}

// Sends the request and waits for the answer's headers. A server that asks for a certificate
// when none is offered is answered without one, so that its own answer (often a refusal) comes
// back marked as asking; the client above then offers the user's certificates in turn.
bool SendAndReceive(HINTERNET request, const qvxOsHttpExchange& exchange,
                    const std::wstring& headers, qvxOsHttpResult& result) {
  // Synchronous: the callback runs on this thread, within the send.
  DWORD certificate_failures = 0;
  ::WinHttpSetStatusCallback(request, NoteSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
  const auto context = reinterpret_cast<DWORD_PTR>(&certificate_failures);
  const auto body_size = static_cast<DWORD>(exchange.body.size());
  void* body =
      exchange.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<uint8_t*>(exchange.body.data());
  for (;;) {
    if (::WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(headers.size()), body,
                             body_size, body_size, context) &&
        ::WinHttpReceiveResponse(request, nullptr)) {
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED || exchange.certificate != nullptr ||
        result.certificate_requested) {
      Fail(result, error);
      if (certificate_failures != 0) {
        result.error_text.append(" (")
            .append(CertificateFailureText(certificate_failures))
            .append(")");
      }
      return false;
    }
    result.certificate_requested = true;
    ::WinHttpSetOption(request, WINHTTP_OPTION_CLIENT_CERT_CONTEXT, WINHTTP_NO_CLIENT_CERT_CONTEXT,
                       0);
  }
}

// The last response's status line and headers, CR LF ended, as on the wire.
std::string ResponseHeaders(HINTERNET request) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring headers(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                             headers.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  headers.resize(size / sizeof(wchar_t));
  std::string text = qvxWinNarrow(headers);
  // WinHTTP ends the block with an empty line; the header lines alone are kept.
  while (text.size() >= 4 && text.ends_with("\r\n\r\n")) text.resize(text.size() - 2);
  return text;
}

int32_t StatusCode(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return -1;
  }
  return static_cast<int32_t>(status);
}

// The length that the answer announces, if any.
std::optional<uint64_t> ContentLength(HINTERNET request) {
  wchar_t text[32] = {};
  DWORD size = sizeof text;
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                             text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  uint64_t length = 0;
  size_t digits = 0;
  for (const wchar_t* c = text; *c >= L'0' && *c <= L'9'; ++c, ++digits) {
    if (length > (UINT64_MAX - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<uint64_t>(*c - L'0');
  }
  if (digits == 0) return std::nullopt;
  return length;
}

// Reads the body up to the limit; false on a transfer error. Nothing beyond the limit is
// received: the request is closed with the rest unread.
bool ReadBody(HINTERNET request, uint64_t limit, std::vector<uint8_t>& body) {
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(request, &available)) return false;
    if (available == 0) return true;
    const uint64_t room = limit - std::min<uint64_t>(limit, body.size());
    if (room == 0) return true;
    const auto wanted = static_cast<DWORD>(std::min<uint64_t>({available, chunk.size(), room}));
    DWORD read = 0;
    if (!::WinHttpReadData(request, chunk.data(), wanted, &read)) return false;
    if (read == 0) return true;
    body.insert(body.end(), chunk.begin(), chunk.begin() + read);
  }
}

}  // namespace

qvxOsHttpResult qvxOsHttpSend(const qvxOsHttpExchange& exchange) {
  qvxOsHttpResult result;
  Sessions& sessions = Sessions::Instance();
  const std::string certificate =
      exchange.certificate ? exchange.certificate->certificate_file : "";
  HINTERNET direct = sessions.Session(exchange.user_agent, certificate, std::nullopt);
  if (direct == nullptr) {
    Fail(result, ::GetLastError());
    return result;
  }
  const std::wstring host = qvxWinWiden(exchange.host);
  const std::wstring scheme = exchange.secure ? L"https://" : L"http://";
  const std::wstring bracketed = host.find(L':') != std::wstring::npos ? L"[" + host + L"]" : host;
  const std::wstring server = scheme + bracketed + L":" + std::to_wstring(exchange.port);
  const std::optional<ProxyChoice> proxy = FindProxy(direct, server + qvxWinWiden(exchange.target));
  HINTERNET session = proxy ? sessions.Session(exchange.user_agent, certificate, proxy) : direct;
  if (session == nullptr) {
    Fail(result, ::GetLastError());
    return result;
  }

  InternetHandle connection(::WinHttpConnect(session, host.c_str(), exchange.port, 0));
  if (!connection) {
    Fail(result, ::GetLastError());
    return result;
  }
  // The target is already escaped; WinHTTP must not escape it again.
  const DWORD flags = (exchange.secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  const std::wstring verb = qvxWinWiden(exchange.head ? std::string("HEAD") : exchange.verb);
  InternetHandle request(
      ::WinHttpOpenRequest(connection.get(), verb.c_str(), qvxWinWiden(exchange.target).c_str(),
                           nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) {
    Fail(result, ::GetLastError());
    return result;
  }
  ConfigureRequest(request.get(), exchange);

  if (!SendAndReceive(request.get(), exchange, HeaderLines(exchange), result)) return result;

  result.status = StatusCode(request.get());
  result.headers = ResponseHeaders(request.get());
  if (result.status < 0) {
    Fail(result, ::GetLastError());
    return result;
  }
  result.answered = true;
  if (exchange.head) return result;
  const uint64_t limit = result.status < 300 ? exchange.body_limit : exchange.error_body_limit;
  if (!ReadBody(request.get(), limit, result.body)) {
    Fail(result, ::GetLastError());
    return result;
  }
  // WinHTTP takes a connection that the server closes early for the end of the body.
  const std::optional<uint64_t> length = ContentLength(request.get());
  if (length && result.body.size() < std::min(*length, limit)) {
    Fail(result, ERROR_WINHTTP_CONNECTION_ERROR);
  }
  return result;
}

std::string qvxOsHttpTransportName() { return "WinHTTP"; }
