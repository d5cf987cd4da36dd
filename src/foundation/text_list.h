// Trimming, splitting and joining texts.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/variant.h"

// White space as the classic locale classifies it: space, \t, \n, \v, \f, \r.
bool qvxIsSpace(char c);
std::string qvxTrim(std::string_view text);
std::string qvxTrimLeft(std::string_view text);
std::string qvxTrimRight(std::string_view text);
// Every occurrence of from replaced by to.
std::string qvxReplaceAll(std::string text, std::string_view from, std::string_view to);
// The non-empty pieces between any of the separator characters, untrimmed.
std::vector<std::string> qvxSplit(std::string_view text, std::string_view separators);
// The distinct texts joined "a, b & c"; an empty list gives an empty variant.
qvxVariant qvxJoinDistinct(const std::vector<std::string>& texts);
