// UTF-8 and UTF-16 as the wide-character calls of Windows take them. Only the Windows side of
// the platform services includes this.

#pragma once

#include <string>
#include <string_view>

// Invalid sequences become U+FFFD in both directions.
std::wstring qvxWinWiden(std::string_view text);
std::string qvxWinNarrow(std::wstring_view text);
// The system's message for an error number, without its trailing line break; module names
// the DLL whose message table holds it (WinHTTP's, say), or is null for the system's.
std::string qvxWinErrorText(unsigned long error, const wchar_t* module = nullptr);
