/*
 * Typed look-ups over a parsed key file: the number readers go through Value and Value through
 * Text, so an absent key yields the caller's fallback while a present but empty one yields an
 * empty variant.
 */
#include "formats/scanner/slide_key_file.h"

#include "foundation/filename.h"
#include "foundation/module_path.h"
#include "image/image_exception.h"

qvxSlideKeyFile::qvxSlideKeyFile(qvxFile& file, bool keep_text)
    : file_name_(file.GetName()), ini_(keep_text, file, false) {}

qvxVariant qvxSlideKeyFile::Value(const std::string& key, const qvxVariant& fallback) const {
  const std::optional<std::string> text = Text(key);
  if (!text) return fallback;
  return text->empty() ? qvxVariant() : qvxVariant(*text);
}

int32_t qvxSlideKeyFile::Int(const std::string& key, int32_t fallback) const {
  return Value(key, fallback).ToInt();
}

float qvxSlideKeyFile::Float(const std::string& key, float fallback) const {
  return Value(key, fallback).ToFloat();
}

std::optional<std::string> qvxSlideKeyFile::Text(const std::string& key) const {
  // Sections in name order, as the key file's own look-up takes them.
  for (const auto& [name, keys] : ini_.GetSections()) {
    // The first section that holds the key wins even when its value there is empty; later sections
    // are not consulted.
    if (const std::string* value = keys.Find(key)) return *value;
  }
  return std::nullopt;
}

int32_t qvxSlideKeyFile::Bounded(const std::string& key, int32_t fallback, int64_t minimum,
                                 int64_t maximum) const {
  // The fallback is checked like a stored value: with fallback 0 and minimum 1, an absent key
  // fails, which makes the key compulsory.
  const int32_t value = Int(key, fallback);
  if (value < minimum || value > maximum) FailInvalid();
  return value;
}

std::string qvxSlideKeyFile::MemberPath(const std::string& name) const {
  return qvxPathCombine(qvxFilename(file_name_).GetDirectory(), name);
}

void qvxSlideKeyFile::FailInvalid() const {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile, file_name_);
}
