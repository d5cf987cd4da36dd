// Comparison without regard to case, which orders every map of the library. Only the ASCII
// letters fold; other bytes compare as signed chars, so UTF-8 sorts before ASCII.

#pragma once

#include <string>
#include <string_view>

// Negative, zero or positive, as strcmp after folding 'A'-'Z' to 'a'-'z'.
int qvxCompareNoCase(const char* a, const char* b);
int qvxCompareNoCase(std::string_view a, std::string_view b);

struct qvxLessNoCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return qvxCompareNoCase(a, b) < 0;
  }
};

bool qvxEqualNoCase(std::string_view a, std::string_view b);
bool qvxStartsWithNoCase(std::string_view text, std::string_view prefix);
bool qvxEndsWithNoCase(std::string_view text, std::string_view suffix);
bool qvxContainsText(std::string_view text, std::string_view part, bool match_case);
std::string qvxToLower(std::string_view text);
