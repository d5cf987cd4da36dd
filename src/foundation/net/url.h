// A URL split into its parts, as a link file names a remote slide. Besides http and https the
// record knows the image server's own schemes: qvx and zrv travel over http, qvxs and zrvs over
// https. The record keeps the server scheme and maps it to the transport scheme when a connection
// is made.

#pragma once

#include <cstdint>
#include <string>

class qvxUrl {
 public:
  qvxUrl() = default;
  // Every part empty and the port 0, then ParseUrl.
  explicit qvxUrl(const std::string& text);

  // Splits scheme://user:password@host:port/path?query#fragment. User, password, path and
  // fragment are percent-decoded; the query is kept as written, so that an escaped '&' or '='
  // stays distinct from the separators. A text that cannot be split, or whose parts hold a control
  // character before or after decoding, leaves every part empty and the port 0: such a record
  // never reaches a server, and no part of it can add a line to a request.
  void ParseUrl(const std::string& text);
  // The URL as text, unsafe characters escaped, beginning with the record's own scheme. The
  // password is never written: this text names files and fills error infos and the log. A port
  // equal to the transport scheme's default is left out. Empty when the record has no host.
  std::string BuildUrl(bool with_query) const;

  std::string TransportScheme() const;
  // "http" gives "qvx", "https" gives "qvxs", any other scheme itself.
  std::string ServerScheme() const;
  void RestoreServerScheme() { SetScheme(ServerScheme()); }
  bool IsSecure() const { return TransportScheme() == "https"; }
  // Only these ever connect: http, https and the server schemes mapped onto them.
  bool HasTransportScheme() const;
  // A port of 0 becomes 80 for http, 443 for https; otherwise it stays 0.
  void ApplyDefaultPort();
  // Query and fragment from the extra info as a URL cracker returns it ("?query#fragment").
  void SplitExtraInfo(const std::string& extra_info);

  const std::string& GetScheme() const { return scheme_; }
  const std::string& GetUser() const { return user_; }
  const std::string& GetPassword() const { return password_; }
  const std::string& GetHost() const { return host_; }
  uint16_t GetPort() const { return port_; }
  const std::string& GetPath() const { return path_; }
  const std::string& GetQuery() const { return query_; }
  const std::string& GetFragment() const { return fragment_; }

  void SetScheme(const std::string& scheme);
  void SetPath(const std::string& path) { path_ = path; }

 private:
  bool Crack(const std::string& text);

  std::string scheme_;
  std::string user_;
  std::string password_;
  std::string host_;  // an IPv6 address without its brackets
  uint16_t port_ = 0;
  std::string path_;
  std::string query_;
  std::string fragment_;
};

// The origin-form request target for a decoded path and a query as written: the path escaped
// outside the characters that RFC 3986 allows in a path, the query ("?" added when not empty)
// escaped only where a byte may not stand in a request line. "/" when the path is empty.
std::string qvxUrlRequestTarget(const std::string& path, const std::string& query);
// The host as it stands in a URL: an IPv6 address in brackets.
std::string qvxUrlHostText(const std::string& host);
