// Run-time loading through the dynamic linker.

#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <algorithm>

qvxOsLibrary::~qvxOsLibrary() { Unload(); }

qvxOsLibrary::qvxOsLibrary(qvxOsLibrary&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

qvxOsLibrary& qvxOsLibrary::operator=(qvxOsLibrary&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

qvxOsLibrary qvxOsLibrary::Load(const std::string& name) {
  // A backslash separates folders here as in every other path of the library.
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return qvxOsLibrary(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* qvxOsLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

void qvxOsLibrary::Unload() {
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
}
