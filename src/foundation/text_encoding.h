// Conversion between the library's UTF-8 texts and UTF-16 or the system's ANSI code page.
// Each stops at the source's first zero character; malformed input becomes U+FFFD (or '?' in the
// code page) rather than failing, as the system's converters do.

#pragma once

#include <string>
#include <string_view>

std::string qvxWideToUtf8(std::u16string_view wide);
std::u16string qvxUtf8ToWide(std::string_view text);
std::string qvxWideToAnsi(std::u16string_view wide);
std::u16string qvxAnsiToWide(std::string_view text);
std::string qvxAnsiToUtf8(std::string_view text);
std::string qvxUtf8ToAnsi(std::string_view text);
// Texts that name their eight-bit encoding: Latin-1 (ISO-8859-1, every byte the character of
// its value) and Windows-1252, whatever the system's code page.
std::string qvxLatin1ToUtf8(std::string_view text);
std::string qvxWindows1252ToUtf8(std::string_view text);
