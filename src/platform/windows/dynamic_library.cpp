// Run-time loading through the Windows loader.

#include "platform/dynamic_library.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace {

HMODULE Module(void* handle) { return static_cast<HMODULE>(handle); }

}  // namespace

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
  // A missing module is an answer, not a message box for the user.
  const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryW(qvxWinWiden(name).c_str());
  ::SetErrorMode(previous);
  return qvxOsLibrary(module);
}

void* qvxOsLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(Module(handle_), name));
}

void qvxOsLibrary::Unload() {
  if (handle_ != nullptr) {
    ::FreeLibrary(Module(handle_));
    handle_ = nullptr;
  }
}
