/*
 * Points the process's proxy variables at one address or removes them, so the setting reaches only
 * this process and children started later.
 */
#include <cstdlib>
#include <string>

#include "support/nginx_server.h"
#include "support/proxy_settings.h"

namespace {

constexpr const char* kVariables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY"};

void Unset() {
  for (const char* name : kVariables) unsetenv(name);
}

}  // namespace

ProxySettings::ProxySettings() { UseNone(); }

ProxySettings::~ProxySettings() {
  Unset();
  BypassProxiesForLoopback();
}

void ProxySettings::Use(const std::string& address) {
  const std::string proxy = "http://" + address;
  for (const char* name : kVariables) setenv(name, proxy.c_str(), 1);
  // An exemption left here could let loopback requests past the proxy.
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
}

void ProxySettings::UseNone() { Unset(); }
