// Ordered maps whose text keys are compared without regard to case, so that "Lens", "lens" and
// "LENS" name one entry. The key keeps the spelling with which it was first inserted.

#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/no_case.h"

template <typename T>
class qvxMap : public std::map<std::string, T, qvxLessNoCase> {
 public:
  using Base = std::map<std::string, T, qvxLessNoCase>;
  using Base::Base;

  bool Contains(std::string_view key) const { return this->find(key) != this->end(); }
};

// Values held by value. Get returns a copy of the value, or T() for a missing key, and inserts
// nothing; operator[] inserts T() for a missing key.
template <typename T>
class qvxObjectMap : public qvxMap<T> {
 public:
  using qvxMap<T>::qvxMap;

  static T GetDefaultValue() { return T(); }

  T Get(std::string_view key) const {
    auto found = this->find(key);
    return found == this->end() ? GetDefaultValue() : found->second;
  }
  // The value under the key, or the given default.
  T Get(std::string_view key, const T& fallback) const {
    auto found = this->find(key);
    return found == this->end() ? fallback : found->second;
  }
  // A pointer to the stored value, or null.
  const T* Find(std::string_view key) const {
    auto found = this->find(key);
    return found == this->end() ? nullptr : &found->second;
  }
  T& operator[](std::string_view key) {
    auto found = this->find(key);
    if (found == this->end()) found = this->emplace(std::string(key), T()).first;
    return found->second;
  }
};

// Values that the map owns and deletes with itself.
template <typename T>
class qvxOwnedPtrMap : public qvxMap<std::unique_ptr<T>> {
 public:
  using qvxMap<std::unique_ptr<T>>::qvxMap;

  T* Get(std::string_view key) const {
    auto found = this->find(key);
    return found == this->end() ? nullptr : found->second.get();
  }
  // Stores the value under the key, replacing (and deleting) one already there.
  T* Set(std::string_view key, std::unique_ptr<T> value) {
    auto found = this->find(key);
    if (found == this->end()) found = this->emplace(std::string(key), nullptr).first;
    found->second = std::move(value);
    return found->second.get();
  }
};
