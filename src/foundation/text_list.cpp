// Trimming, splitting and joining.

#include "foundation/text_list.h"

#include <algorithm>

// Cuts texts into pieces and puts them together again. The trimming functions share this one test,
// which uses no locale and so gives the same answer on every machine.
bool qvxIsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string qvxTrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && qvxIsSpace(text[start])) ++start;
  return std::string(text.substr(start));
}

std::string qvxTrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && qvxIsSpace(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string qvxTrim(std::string_view text) { return qvxTrimLeft(qvxTrimRight(text)); }

std::string qvxReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty pattern matches at every position, so the loop below might never end.
  if (from.empty()) return text;
  // The search resumes behind the inserted text, so replacing "a" by "aa" ends and never replaces
  // its own output.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> qvxSplit(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    // Without a further separator npos is clamped to the size, so the last piece is taken and the
    // next start ends the loop.
    const size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

qvxVariant qvxJoinDistinct(const std::vector<std::string>& texts) {
  std::vector<std::string> distinct;
  // First occurrences keep their order, and case counts: "a", "b", "a", "c" gives "a, b & c".
  for (const std::string& text : texts) {
    if (std::find(distinct.begin(), distinct.end(), text) == distinct.end()) {
      distinct.push_back(text);
    }
  }
  if (distinct.empty()) return {};
  std::string joined = distinct.front();
  for (size_t i = 1; i < distinct.size(); ++i) {
    joined += i + 1 == distinct.size() ? " & " : ", ";
    joined += distinct[i];
  }
  return joined;
}
