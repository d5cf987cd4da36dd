// The system's own ANSI code page, whichever the user's locale chose.

#include "platform/ansi_code_page.h"

#include <windows.h>

#include <climits>

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// No ANSI code page has a character beyond the basic plane, and the system would make two '?'
// of its two units: it becomes one, as one character.
std::u16string OneUnitPerCharacter(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      result.push_back(u'?');
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

}  // namespace

std::string qvxOsUtf16ToAnsi(std::u16string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const std::u16string units = OneUnitPerCharacter(text);
  const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
  const int size = static_cast<int>(units.size());
  // Characters the code page lacks become '?', never a look-alike ("best fit") letter.
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int length = ::WideCharToMultiByte(CP_ACP, flags, wide, size, nullptr, 0, "?", nullptr);
  std::string result(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, wide, size, result.data(), length, "?", nullptr);
  return result;
}

namespace {

std::u16string ToUtf16(UINT code_page, std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::u16string result(static_cast<size_t>(length), u'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), size, reinterpret_cast<wchar_t*>(result.data()),
                        length);
  return result;
}

constexpr UINT kWindows1252 = 1252;

}  // namespace

std::u16string qvxOsAnsiToUtf16(std::string_view text) { return ToUtf16(CP_ACP, text); }

std::u16string qvxOsWindows1252ToUtf16(std::string_view text) {
  return ToUtf16(kWindows1252, text);
}
