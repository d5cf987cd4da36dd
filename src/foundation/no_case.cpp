// Case folding of the ASCII letters only, as the classic locale does.

#include "foundation/no_case.h"

#include <algorithm>

namespace {

// Compares, tests and searches texts with the ASCII letters folded to lower case. The equality,
// prefix and suffix tests go through the sized comparison, and that one shares its folding with
// the zero-terminated comparison, so all agree on which letters match. Folded values stay signed,
// so a byte from 0x80 up is negative.
int Lower(char c) {
  const auto value = static_cast<signed char>(c);
  return value >= 'A' && value <= 'Z' ? value + ('a' - 'A') : value;
}

}  // namespace

int qvxCompareNoCase(const char* a, const char* b) {
  int left;
  int right;
  do {
    left = Lower(*a++);
    right = Lower(*b++);
  } while (left != 0 && left == right);
  return left - right;
}

int qvxCompareNoCase(std::string_view a, std::string_view b) {
  // As the zero-terminated form: a text that is a prefix of the other sorts first.
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const int left = Lower(a[i]);
    const int right = Lower(b[i]);
    if (left != right) return left - right;
    // A zero byte in both texts ends the comparison, as in the zero-terminated form, so what
    // follows it is not compared.
    if (left == 0) return 0;
  }
  const int left = a.size() > common ? Lower(a[common]) : 0;
  const int right = b.size() > common ? Lower(b[common]) : 0;
  return left - right;
}

bool qvxEqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && qvxCompareNoCase(a, b) == 0;
}

bool qvxStartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && qvxEqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool qvxEndsWithNoCase(std::string_view text, std::string_view suffix) {
  // The size test must come first: with a longer suffix the unsigned subtraction would wrap and
  // substr would throw.
  return text.size() >= suffix.size() &&
         qvxEqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string qvxToLower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(Lower(c));
  return lowered;
}

bool qvxContainsText(std::string_view text, std::string_view part, bool match_case) {
  if (match_case) return text.find(part) != std::string_view::npos;
  return qvxToLower(text).find(qvxToLower(part)) != std::string::npos;
}
