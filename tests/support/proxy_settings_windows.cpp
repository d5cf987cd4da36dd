/*
 * Stores the current user's proxy in the registry in two forms, a binary connection record and
 * plain values. Both public methods and the destructor end in one function, where an empty address
 * selects a direct connection. The settings belong to the user and outlive the process, so the
 * destructor has to write again, and earlier settings are not kept.
 */
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/proxy_settings.h"

namespace {

constexpr const wchar_t* kInternetSettings =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const wchar_t* kConnections =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// The layout of "DefaultConnectionSettings": a version, a change counter, the flags, then the
// proxy, the bypass list and the configuration script's address, each as a length and bytes.
constexpr DWORD kSettingsVersion = 0x46;
constexpr DWORD kDirect = 0x1;
constexpr DWORD kNamedProxy = 0x2;

// Copies the value as it lies in memory, which is little-endian on Windows.
void AppendWord(std::vector<BYTE>& bytes, DWORD value) {
  const auto* raw = reinterpret_cast<const BYTE*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// The length counts bytes and no terminator is written, so an empty text is just four zero bytes.
void AppendText(std::vector<BYTE>& bytes, const std::string& text) {
  AppendWord(bytes, static_cast<DWORD>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
}

void Write(const std::string& proxy) {
  // Static, so that each write in this process carries a higher count than the one before,
  // starting at 1.
  static DWORD counter = 0;
  std::vector<BYTE> settings;
  AppendWord(settings, kSettingsVersion);
  AppendWord(settings, ++counter);
  AppendWord(settings, proxy.empty() ? kDirect : kDirect | kNamedProxy);
  AppendText(settings, proxy);
  AppendText(settings, "");
  AppendText(settings, "");
  settings.resize(settings.size() + 32, 0);

  HKEY key = nullptr;
  // Opens the key, or creates it when it is absent.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
    ::RegSetValueExW(key, L"DefaultConnectionSettings", 0, REG_BINARY, settings.data(),
                     static_cast<DWORD>(settings.size()));
    ::RegCloseKey(key);
  }
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
    const DWORD enable = proxy.empty() ? 0 : 1;
    ::RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                     sizeof enable);
    // Widens byte by byte, which suits the ASCII of "host:port". The size passed below is in bytes
    // and includes the terminator: 12 characters make 26 bytes.
    const std::wstring server(proxy.begin(), proxy.end());
    ::RegSetValueExW(key, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                     static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
}

}  // namespace

ProxySettings::ProxySettings() { UseNone(); }

ProxySettings::~ProxySettings() { UseNone(); }

void ProxySettings::Use(const std::string& address) { Write(address); }

void ProxySettings::UseNone() { Write(""); }
