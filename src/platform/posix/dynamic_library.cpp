// Run-time loading through the dynamic linker.

#include "platform/dynamic_library.h"

#include <dlfcn.h>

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
  return qvxOsLibrary(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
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
