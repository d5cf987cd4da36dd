// The HTTP exchange over libcurl. Easy handles are pooled per server, certificate and trust
// settings, and each keeps its live connection, so that exchanges one after another reuse one
// connection. Proxies come from the environment as libcurl reads them (http_proxy, https_proxy,
// no_proxy); server certificates are verified against the system's roots, or against
// SSL_CERT_FILE and SSL_CERT_DIR when they are set.

#include "platform/http_transport.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

constexpr long kConnectTimeoutSeconds = 30;
// A server that sends nothing for this long is given up, rather than waited for forever.
constexpr long kStallSeconds = 60;
constexpr size_t kMaxHeaderBytes = 256 * 1024;
constexpr size_t kIdleHandlesPerServer = 4;
constexpr long kMaxRedirects = 10;
constexpr const char* kAllowedProtocols = "http,https";

struct CurlHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Idle easy handles by server; a handle keeps its connection open between exchanges.
class HandlePool {
 public:
  static HandlePool& Instance() {
    static HandlePool pool;
    return pool;
  }

  CurlHandle Acquire(const std::string& key) {
    {
      std::lock_guard lock(mutex_);
      auto found = idle_.find(key);
      if (found != idle_.end() && !found->second.empty()) {
        CurlHandle handle = std::move(found->second.back());
        found->second.pop_back();
        return handle;
      }
    }
    return CurlHandle(curl_easy_init());
  }

  void Release(const std::string& key, CurlHandle handle) {
    curl_easy_reset(handle.get());  // keeps the live connection
    std::lock_guard lock(mutex_);
    auto& idle = idle_[key];
    if (idle.size() < kIdleHandlesPerServer) idle.push_back(std::move(handle));
  }

 private:
  HandlePool() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  std::mutex mutex_;
  std::map<std::string, std::vector<CurlHandle>> idle_;
};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Set while an exchange runs on this thread: the handshake's certificate callback reports here.
thread_local bool* t_certificate_requested = nullptr;

int OnCertificateRequest(SSL*, X509**, EVP_PKEY**) {
  if (t_certificate_requested) *t_certificate_requested = true;
  return 0;  // offer none; the client above chooses one and asks again
}

CURLcode OnSslContext(CURL*, void* context, void*) {
  SSL_CTX_set_client_cert_cb(static_cast<SSL_CTX*>(context), OnCertificateRequest);
  return CURLE_OK;
}

struct Transfer {
  const qvxOsHttpExchange* exchange = nullptr;
  qvxOsHttpResult* result = nullptr;
  CURL* handle = nullptr;
  bool limit_passed = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  std::string& headers = transfer.result->headers;
  // Interim answers and redirects come first; only the last response's lines are kept.
  if (line.starts_with("HTTP/")) headers.clear();
  if (headers.size() + line.size() > kMaxHeaderBytes) return 0;
  headers.append(line);
  return line.size();
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  const uint64_t limit =
      status < 300 ? transfer.exchange->body_limit : transfer.exchange->error_body_limit;
  std::vector<uint8_t>& body = transfer.result->body;
  if (body.empty()) {
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0) body.reserve(std::min<uint64_t>(static_cast<uint64_t>(announced), limit));
  }
  const uint64_t room = limit - std::min<uint64_t>(limit, body.size());
  const size_t taken = static_cast<size_t>(std::min<uint64_t>(room, length));
  body.insert(body.end(), data, data + taken);
  if (taken < length) {
    transfer.limit_passed = true;
    return 0;  // stops the transfer: nothing beyond the limit is received
  }
  return length;
}

std::string HandleKey(const qvxOsHttpExchange& exchange) {
  std::string key = exchange.secure ? "https://" : "http://";
  key.append(exchange.host).append(":").append(std::to_string(exchange.port));
  if (exchange.certificate) key.append("\n").append(exchange.certificate->certificate_file);
  key.append("\n")
      .append(Environment("SSL_CERT_FILE"))
      .append("\n")
      .append(Environment("SSL_CERT_DIR"));
  return key;
}

HeaderList BuildHeaderList(const qvxOsHttpExchange& exchange) {
  curl_slist* list = nullptr;
  auto append = [&list](const std::string& line) {
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
  };
  std::string_view block = exchange.header_block;
  while (!block.empty()) {
    const size_t end = block.find("\r\n");
    std::string line(block.substr(0, end));
    if (!line.empty()) append(line);
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 2);
  }
  // Every request goes to the origin server, past any cache on the way.
  append("Pragma: no-cache");
  append("Cache-Control: no-cache");
  append("Expect:");
  return HeaderList(list);
}

void Configure(CURL* handle, const qvxOsHttpExchange& exchange, Transfer& transfer,
               curl_slist* headers, char* error_buffer) {
  std::string host = exchange.host;
  if (host.find(':') != std::string::npos) host = std::string("[").append(host).append("]");
  const std::string url = std::string(exchange.secure ? "https://" : "http://") + host + ":" +
                          std::to_string(exchange.port) + exchange.target;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, exchange.follow_redirects ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, exchange.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

  if (exchange.head) {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (exchange.verb == "POST") {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, exchange.body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(exchange.body.size()));
  } else {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    if (exchange.verb != "GET")
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, exchange.verb.c_str());
  }

  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  if (!exchange.secure) return;
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const std::string file = Environment("SSL_CERT_FILE"); !file.empty())
    curl_easy_setopt(handle, CURLOPT_CAINFO, file.c_str());
  if (const std::string folder = Environment("SSL_CERT_DIR"); !folder.empty())
    curl_easy_setopt(handle, CURLOPT_CAPATH, folder.c_str());
  // A resumed session would skip the certificate request of the server.
  curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
  if (const qvxOsClientCertificate* certificate = exchange.certificate) {
    curl_easy_setopt(handle, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(handle, CURLOPT_SSLCERT, certificate->certificate_file.c_str());
    curl_easy_setopt(handle, CURLOPT_SSLKEY, certificate->key_file.c_str());
    // Never a prompt on the terminal for a passphrase.
    curl_easy_setopt(handle, CURLOPT_KEYPASSWD, "");
  }
}

}  // namespace

qvxOsHttpResult qvxOsHttpSend(const qvxOsHttpExchange& exchange) {
  qvxOsHttpResult result;
  HandlePool& pool = HandlePool::Instance();
  const std::string key = HandleKey(exchange);
  CurlHandle handle = pool.Acquire(key);
  if (!handle) {
    result.error = CURLE_FAILED_INIT;
    result.error_text = curl_easy_strerror(CURLE_FAILED_INIT);
    return result;
  }

  Transfer transfer{&exchange, &result, handle.get()};
  HeaderList headers = BuildHeaderList(exchange);
  char error_buffer[CURL_ERROR_SIZE] = {};
  Configure(handle.get(), exchange, transfer, headers.get(), error_buffer);

  t_certificate_requested = &result.certificate_requested;
  const CURLcode code = curl_easy_perform(handle.get());
  t_certificate_requested = nullptr;

  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status > 0 && (code == CURLE_OK || transfer.limit_passed)) {
    result.answered = true;
    result.status = static_cast<int32_t>(status);
  } else {
    result.headers.clear();
    result.body.clear();
    result.error = static_cast<uint32_t>(code);
    result.error_text = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
  }
  // A connection on which the server asked in vain for a certificate would answer the next
  // exchange without asking again; it is closed, so that the next one shakes hands anew.
  if (!(result.certificate_requested && !exchange.certificate))
    pool.Release(key, std::move(handle));
  return result;
}

std::string qvxOsHttpTransportName() { return "libcurl"; }
