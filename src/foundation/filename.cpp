// Taking paths apart, and bringing URL and extended-length forms to plain paths.

#include "foundation/filename.h"

#include "foundation/no_case.h"
#include "foundation/text_list.h"

// The text is trimmed before the prefix tests, so leading white space can't hide a prefix.
qvxFilename::qvxFilename(const std::string& text) : std::string(qvxTrim(text)) {
  static constexpr std::string_view kLocalUrl = "file://localhost";
  static constexpr std::string_view kUncPrefix = "\\\\?\\UNC\\";
  if (qvxStartsWithNoCase(*this, kLocalUrl)) {
    erase(0, kLocalUrl.size());
  } else if (qvxStartsWithNoCase(*this, kUncPrefix)) {
    // The prefix has 8 characters; substr(7) keeps its last backslash and one more goes in front,
    // so "\\?\UNC\srv\x" becomes "\\srv\x".
    assign('\\' + substr(kUncPrefix.size() - 1));
  }
}

int64_t qvxFilename::FindLastSeparator() const {
  const size_t position = find_last_of("\\/");
  return position == npos ? -1 : static_cast<int64_t>(position);
}

std::string qvxFilename::GetDirectory() const {
  const int64_t separator = FindLastSeparator();
  return separator < 0 ? std::string() : substr(0, static_cast<size_t>(separator));
}

std::string qvxFilename::GetName() const {
  const int64_t separator = FindLastSeparator();
  return separator < 0 ? std::string(*this) : substr(static_cast<size_t>(separator) + 1);
}

std::string qvxFilename::GetTitle() const {
  std::string name = GetName();
  const size_t dot = name.rfind('.');
  // A leading dot doesn't start an extension here, so ".profile" keeps its whole name as title,
  // although GetExtension returns "profile" for it.
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return name;
}

std::string qvxFilename::GetExtension() const {
  // Searching the name alone keeps a dot in a folder from counting: "a.b/c" has no extension.
  const std::string name = GetName();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}
