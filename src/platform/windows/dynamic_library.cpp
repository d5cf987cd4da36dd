// Run-time loading through the Windows loader.

#include "platform/dynamic_library.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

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
  const std::wstring file = qvxWinWiden(name);
  // The program's folder and the system's, never the current folder or the PATH, where anyone
  // could leave a module of that name; a module named by its full path finds the libraries it
  // needs beside itself.
  DWORD search = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  if (!::PathIsRelativeW(file.c_str())) search |= LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR;
  // A missing module is an answer, not a message box for the user.
  DWORD previous = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
  HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, search);
  ::SetThreadErrorMode(previous, nullptr);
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
