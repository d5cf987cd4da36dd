// The system's ANSI code page: the eight-bit encoding of narrow texts that hosts may choose for
// the request interface. Windows-1252 wherever the system has no code page of its own.

#pragma once

#include <string>
#include <string_view>

// Characters that the code page lacks become '?'.
std::string qvxOsUtf16ToAnsi(std::u16string_view text);
std::u16string qvxOsAnsiToUtf16(std::string_view text);
// Windows-1252 whatever the system's code page, for texts that name it as their encoding.
std::u16string qvxOsWindows1252ToUtf16(std::string_view text);
