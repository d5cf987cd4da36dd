// The one HTTP exchange that the HTTP client asks of the system, and the user's personal store of
// client certificates. Statuses, texts, headers and the certificate search live above this; the
// system supplies connections (kept idle between exchanges, one pool per server), proxies, the
// verification of server certificates and the TLS handshake.

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A certificate with its private key, from the user's personal store.
struct qvxOsClientCertificate {
  std::string certificate_file;
  std::string key_file;
  std::string subject;  // the subject's distinguished name as text
};

struct qvxOsHttpExchange {
  bool secure = false;
  std::string host;  // a name or address; an IPv6 address without brackets
  uint16_t port = 0;
  std::string target;  // origin form, already escaped
  std::string verb;
  std::string header_block;  // "Name: value\r\n" lines
  std::span<const uint8_t> body;
  bool head = false;  // a HEAD answer has no body to wait for
  bool follow_redirects = false;
  std::string user_agent;
  const qvxOsClientCertificate* certificate = nullptr;
  // The most body bytes kept for statuses below 300 and for the others; the transfer stops as
  // soon as a limit is passed, and the exchange still counts as answered.
  uint64_t body_limit = 0;
  uint64_t error_body_limit = 0;
};

struct qvxOsHttpResult {
  bool answered = false;  // a status line arrived
  int32_t status = -1;
  std::string headers;  // the final response's header lines, status line first, CR LF ended
  std::vector<uint8_t> body;
  // The server asked for a client certificate during the handshake and none was offered.
  bool certificate_requested = false;
  uint32_t error = 0;  // the system's error number when not answered
  std::string error_text;
};

// Performs one exchange; never throws for network failures.
qvxOsHttpResult qvxOsHttpSend(const qvxOsHttpExchange& exchange);
// The name that error infos give the transport ("libcurl", "WinHTTP").
std::string qvxOsHttpTransportName();

// The user's personal client certificates whose subject contains the text (without case; an
// empty text matches all), in the store's order. Keys that need a passphrase are left out.
std::vector<qvxOsClientCertificate> qvxOsFindClientCertificates(const std::string& subject);
// Where the personal store lives: on POSIX the folder "qvxread/certificates" in the user's
// configuration directory ($XDG_CONFIG_HOME, else ~/.config).
std::string qvxOsClientCertificateFolder();
