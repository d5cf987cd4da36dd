// The INI-style key files of the multi-file slide formats and link files: sections of keys and
// texts, looked up without regard to case. Reading only.

#pragma once

#include <optional>
#include <string>

#include "foundation/io/file.h"
#include "foundation/object_map.h"
#include "foundation/variant.h"

class qvxIniFile {
 public:
  using Section = qvxObjectMap<std::string>;

  // Largest key file accepted, in bytes.
  static constexpr int64_t kMaxSize = 0x100000;

  // Opens and loads the named file (code 3 when missing); an empty name gives an empty file.
  // The bytes are taken as ANSI and values are trimmed at both ends.
  explicit qvxIniFile(const std::string& file_name = {});
  // keep_text: the bytes are already UTF-8. trim_values: values lose leading blanks too.
  qvxIniFile(bool keep_text, qvxFile& file, bool trim_values);

  void Load(qvxFile& file);
  void Parse(const std::string& text);

  // The value as a text variant (empty variant for an empty value), or the fallback.
  qvxVariant GetValue(const std::string& section, const std::string& key,
                      const qvxVariant& fallback = {}) const;
  // The key in the first section, in name order, that holds it.
  qvxVariant FindValue(const std::string& key, const qvxVariant& fallback = {}) const;
  const Section* FindSection(const std::string& section) const;
  const qvxObjectMap<Section>& GetSections() const { return sections_; }
  std::string GetFileName() const { return file_name_; }
  const std::string& GetText() const { return text_; }

 private:
  std::string file_name_;
  std::string text_;
  qvxObjectMap<Section> sections_;
  bool keep_text_ = false;
  bool trim_values_ = true;
};
