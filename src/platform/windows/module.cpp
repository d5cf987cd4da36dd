// The module that holds this code, found by an address inside it, and the version resource
// that the build gives each Windows module.

#include "platform/module.h"

#include <windows.h>

#include <iterator>
#include <vector>

#include "platform/windows/wide_text.h"

namespace {

// An address inside this module, for the loader to name the module that holds it.
const char kAnchor = 0;

// A language and code page pair of the version resource's translation table.
struct Translation {
  WORD language;
  WORD code_page;
};

// The call truncates silently; a buffer that it fills entirely is grown and asked again. A null
// module names the program.
std::string ModuleFileName(HMODULE module) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return qvxWinNarrow(std::wstring_view(path.data(), length));
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string qvxOsModulePath() {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&kAnchor), &module)) {
    return {};
  }
  return ModuleFileName(module);
}

std::string qvxOsApplicationPath() { return ModuleFileName(nullptr); }

std::optional<std::string> qvxOsFileVersionValue(const std::string& path, const std::string& key) {
  const std::wstring file = qvxWinWiden(path);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<uint8_t> record(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return std::nullopt;

  void* table = nullptr;
  UINT table_size = 0;
  if (!::VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", &table, &table_size) ||
      table_size < sizeof(Translation)) {
    return std::nullopt;
  }
  const auto* translation = static_cast<const Translation*>(table);
  wchar_t query[128];
  ::swprintf(query, std::size(query), L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->code_page, qvxWinWiden(key).c_str());
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(record.data(), query, &value, &length) || value == nullptr) {
    return std::nullopt;
  }
  // The length counts characters and, most often, the terminating one.
  std::wstring_view text(static_cast<const wchar_t*>(value), length);
  while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
  return qvxWinNarrow(text);
}

const char* qvxOsPlatformName() { return "Win64"; }
