// The module's path from the dynamic linker; its version from the build.

#include "platform/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <memory>

#ifndef QVX_VERSION_TEXT
#define QVX_VERSION_TEXT "0.0.0.0"
#endif
#ifndef QVX_DESCRIPTION_TEXT
#define QVX_DESCRIPTION_TEXT ""
#endif

namespace {

// An address inside this module, for the linker to name the file that holds it.
const char kAnchor = 0;

std::string CanonicalPath(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  return resolved ? std::string(resolved.get()) : path;
}

}  // namespace

std::string qvxOsModulePath() {
  Dl_info info{};
  if (::dladdr(&kAnchor, &info) == 0 || info.dli_fname == nullptr) return {};
  return CanonicalPath(info.dli_fname);
}

std::string qvxOsApplicationPath() {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath("/proc/self/exe", nullptr), &::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::optional<std::string> qvxOsFileVersionValue(const std::string& path, const std::string& key) {
  const std::string module = qvxOsModulePath();
  if (module.empty() || CanonicalPath(path) != module) return std::nullopt;
  if (key == "ProductVersion" || key == "FileVersion") return std::string(QVX_VERSION_TEXT);
  if (key == "FileDescription" && *QVX_DESCRIPTION_TEXT) return std::string(QVX_DESCRIPTION_TEXT);
  return std::nullopt;
}

const char* qvxOsPlatformName() {
#if defined(__x86_64__)
  return "Linux64";
#elif defined(__aarch64__)
  return "LinuxArm64";
#else
  return "Linux";
#endif
}
