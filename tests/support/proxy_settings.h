// The proxy of the user's settings, as the HTTP transport reads them, for one test: on POSIX the
// environment's http_proxy and https_proxy, on Windows the Internet settings of the current user
// (the connection settings that WinHTTP reads, and the values that the settings dialog shows).

#pragma once

#include <string>

class ProxySettings {
 public:
  ProxySettings();
  // Back to no proxy, loopback reached directly.
  ~ProxySettings();
  ProxySettings(const ProxySettings&) = delete;
  ProxySettings& operator=(const ProxySettings&) = delete;

  // Every request, loopback included, goes through the proxy at "host:port".
  void Use(const std::string& address);
  // No proxy at all.
  void UseNone();
};
