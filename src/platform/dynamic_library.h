// Run-time loading of a shared library, for optional components that may be missing.

#pragma once

#include <string>

// Moves only; unloads the library when destroyed.
class qvxOsLibrary {
 public:
  qvxOsLibrary() = default;
  ~qvxOsLibrary();
  qvxOsLibrary(qvxOsLibrary&& other) noexcept;
  qvxOsLibrary& operator=(qvxOsLibrary&& other) noexcept;
  qvxOsLibrary(const qvxOsLibrary&) = delete;
  qvxOsLibrary& operator=(const qvxOsLibrary&) = delete;

  // Loads by path, or by a bare file name from the system's library folders (never from the
  // current folder); check IsLoaded.
  static qvxOsLibrary Load(const std::string& name);

  bool IsLoaded() const { return handle_ != nullptr; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;
  void Unload();

 private:
  explicit qvxOsLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};
