// Property keys: parsing, comparison and text.

#include "foundation/property_key.h"

#include "foundation/format.h"
#include "foundation/no_case.h"

// Splits, compares and writes two-part keys. Only the first dot separates, so "a.b.c" gives the
// group "a" and the name "b.c". Equality and ordering use the same folded comparison of group and
// name, so two keys are equal exactly when neither sorts before the other.
qvxPropertyKey::qvxPropertyKey(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) {
    name_ = text;
  } else {
    group_ = text.substr(0, dot);
    name_ = text.substr(dot + 1);
  }
}

void qvxPropertyKey::RemoveAttribute(const std::string& name) {
  const auto found = attributes_.find(name);
  if (found != attributes_.end()) attributes_.erase(found);
}

bool qvxPropertyKey::operator==(const qvxPropertyKey& other) const {
  return qvxCompareNoCase(group_.c_str(), other.group_.c_str()) == 0 &&
         qvxCompareNoCase(name_.c_str(), other.name_.c_str()) == 0;
}

bool qvxPropertyKey::operator<(const qvxPropertyKey& other) const {
  const int group = qvxCompareNoCase(group_.c_str(), other.group_.c_str());
  // The name decides only between keys whose groups match.
  if (group != 0) return group < 0;
  return qvxCompareNoCase(name_.c_str(), other.name_.c_str()) < 0;
}

std::string qvxPropertyKey::GetText() const {
  return qvxFormat("%s.%s", group_.c_str(), name_.c_str());
}
