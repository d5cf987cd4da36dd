// Texts of the web: percent-encoding, joining a server and a path, and the visible text of an
// HTML error page.

#pragma once

#include <string>

std::string qvxUrlEncode(const std::string& text);
std::string qvxUrlCombine(const std::string& base, const std::string& path);
std::string qvxHtmlToText(const std::string& html);
