// The URL cracker and builder of the library: RFC 3986 syntax, restricted to what a remote slide
// needs (an authority and a hierarchical path).

#include "foundation/net/url.h"

#include <algorithm>
#include <string_view>

#include "foundation/no_case.h"
#include "foundation/url_text.h"

namespace {

constexpr std::string_view kSchemeSeparator = "://";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsControl(c); });
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelimiter(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%xx" becomes its byte; a '%' that does not begin a valid escape stays as it is.
std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

template <typename Keep>
std::string PercentEncode(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && !IsControl(byte) && keep(c)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

bool KeepInPath(char c) {
  return IsUnreserved(c) || IsSubDelimiter(c) || c == ':' || c == '@' || c == '/';
}
bool KeepInUser(char c) { return IsUnreserved(c) || IsSubDelimiter(c); }
// A query as written keeps its escapes; only what may not appear in a request line is escaped.
bool KeepInQuery(char c) {
  return c != ' ' && std::string_view("\"#<>\\^`{|}").find(c) == std::string_view::npos;
}

bool IsValidScheme(std::string_view scheme) {
  if (scheme.empty() || !IsAlpha(scheme[0])) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

bool IsValidHostName(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), IsUnreserved);
}

bool IsValidIpv6(std::string_view host) {
  return host.find(':') != std::string_view::npos &&
         std::all_of(host.begin(), host.end(),
                     [](char c) { return HexValue(c) >= 0 || c == ':' || c == '.'; });
}

// Digits only, 1 to 65535; an empty text is no port at all.
bool ParsePort(std::string_view text, uint16_t& port) {
  if (text.empty()) return true;
  if (text.size() > 5 || !std::all_of(text.begin(), text.end(), IsDigit)) return false;
  uint32_t value = 0;
  for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// An authority after its user information: an IPv6 address in brackets or a host name, either
// followed by an optional ":port". False when any part is malformed.
bool SplitHostAndPort(std::string_view authority, std::string_view& host, uint16_t& port) {
  std::string_view port_text;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
    if (!rest.empty()) port_text = rest.substr(1);
    if (!IsValidIpv6(host)) return false;
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
    if (!IsValidHostName(host)) return false;
  }
  return ParsePort(port_text, port);
}

uint16_t DefaultPort(std::string_view transport_scheme) {
  if (transport_scheme == "http") return 80;
  if (transport_scheme == "https") return 443;
  return 0;
}

}  // namespace

qvxUrl::qvxUrl(const std::string& text) { ParseUrl(text); }

void qvxUrl::ParseUrl(const std::string& text) {
  // The server schemes qvx and qvxs are cracked as http and https and restored afterwards.
  const bool server_url =
      qvxStartsWithNoCase(text, "qvx://") || qvxStartsWithNoCase(text, "qvxs://");
  const std::string cracked = server_url ? std::string("http").append(text, 3) : text;
  if (!Crack(cracked)) *this = qvxUrl();
  if (server_url && !scheme_.empty()) RestoreServerScheme();
  ApplyDefaultPort();
}

bool qvxUrl::Crack(const std::string& text) {
  if (HasControl(text)) return false;
  const size_t scheme_end = text.find(kSchemeSeparator);
  if (scheme_end == std::string::npos ||
      !IsValidScheme(std::string_view(text).substr(0, scheme_end)))
    return false;
  const size_t authority_start = scheme_end + kSchemeSeparator.size();
  const size_t authority_end = std::min(text.find_first_of("/?#", authority_start), text.size());
  std::string_view authority =
      std::string_view(text).substr(authority_start, authority_end - authority_start);

  std::string user, password;
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view user_info = authority.substr(0, at);
    const size_t colon = user_info.find(':');
    user = PercentDecode(user_info.substr(0, colon));
    if (colon != std::string_view::npos) password = PercentDecode(user_info.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }

  std::string_view host;
  uint16_t port = 0;
  if (!SplitHostAndPort(authority, host, port)) return false;

  const size_t path_end = std::min(text.find_first_of("?#", authority_end), text.size());
  std::string path =
      PercentDecode(std::string_view(text).substr(authority_end, path_end - authority_end));
  // A decoded control character (an escaped CR or LF above all) could end a request line.
  if (HasControl(user) || HasControl(password) || HasControl(path)) return false;

  SetScheme(text.substr(0, scheme_end));
  user_ = std::move(user);
  password_ = std::move(password);
  host_ = qvxToLower(host);
  port_ = port;
  path_ = std::move(path);
  SplitExtraInfo(text.substr(path_end));
  fragment_ = PercentDecode(fragment_);
  return true;
}

void qvxUrl::SplitExtraInfo(const std::string& extra_info) {
  const size_t hash = extra_info.find('#');
  if (!extra_info.empty() && extra_info[0] == '?') {
    query_ = extra_info.substr(1, hash == std::string::npos ? std::string::npos : hash - 1);
  }
  if (hash != std::string::npos) fragment_ = extra_info.substr(hash + 1);
}

std::string qvxUrl::BuildUrl(bool with_query) const {
  if (host_.empty()) return {};
  const std::string transport = TransportScheme();
  std::string url = scheme_ + std::string(kSchemeSeparator);
  if (!user_.empty()) url += PercentEncode(user_, KeepInUser) + "@";
  url += qvxUrlHostText(host_);
  if (port_ != 0 && port_ != DefaultPort(transport)) url.append(":").append(std::to_string(port_));
  url += PercentEncode(path_, KeepInPath);
  if (with_query && !query_.empty()) url.append("?").append(PercentEncode(query_, KeepInQuery));
  if (!fragment_.empty()) url.append("#").append(qvxUrlEncode(fragment_));
  return url;
}

std::string qvxUrl::TransportScheme() const {
  if (scheme_ == "qvx" || scheme_ == "zrv") return "http";
  if (scheme_ == "qvxs" || scheme_ == "zrvs") return "https";
  return scheme_;
}

std::string qvxUrl::ServerScheme() const {
  if (scheme_ == "http") return "qvx";
  if (scheme_ == "https") return "qvxs";
  return scheme_;
}

bool qvxUrl::HasTransportScheme() const {
  const std::string transport = TransportScheme();
  return transport == "http" || transport == "https";
}

void qvxUrl::ApplyDefaultPort() {
  if (port_ == 0) port_ = DefaultPort(TransportScheme());
}

void qvxUrl::SetScheme(const std::string& scheme) { scheme_ = qvxToLower(scheme); }

std::string qvxUrlHostText(const std::string& host) {
  if (host.find(':') == std::string::npos) return host;
  return std::string("[").append(host).append("]");
}

std::string qvxUrlRequestTarget(const std::string& path, const std::string& query) {
  std::string target = path.empty() ? "/" : PercentEncode(path, KeepInPath);
  if (target[0] != '/') target.insert(0, 1, '/');
  if (!query.empty()) target.append("?").append(PercentEncode(query, KeepInQuery));
  return target;
}
