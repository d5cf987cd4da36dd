// The name of a metadata value: a group (normally the class defining the key) and a name,
// written "group.name", with optional attributes that qualify a query without changing the key.

#pragma once

#include <string>

#include "foundation/object_map.h"
#include "foundation/variant.h"

class qvxPropertyKey {
 public:
  qvxPropertyKey(std::string group, std::string name)
      : group_(std::move(group)), name_(std::move(name)) {}
  // Parses "group.name" at the first dot; without a dot the group is empty.
  explicit qvxPropertyKey(const std::string& text);

  const std::string& GetGroup() const { return group_; }
  const std::string& GetName() const { return name_; }

  void SetAttribute(const std::string& name, const qvxVariant& value) { attributes_[name] = value; }
  qvxVariant GetAttribute(const std::string& name) const { return attributes_.Get(name); }
  void RemoveAttribute(const std::string& name);
  const qvxObjectMap<qvxVariant>& GetAttributes() const { return attributes_; }

  // Group and name without case; attributes are not compared.
  bool operator==(const qvxPropertyKey& other) const;
  bool operator!=(const qvxPropertyKey& other) const { return !(*this == other); }
  // Orders keys as their texts compare without case, for maps of keys.
  bool operator<(const qvxPropertyKey& other) const;

  // "group.name"; the dot is always written.
  std::string GetText() const;

 private:
  std::string group_;
  std::string name_;
  qvxObjectMap<qvxVariant> attributes_;
};
