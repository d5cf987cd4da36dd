// The key file of the scanner family's multi-file slides (tile sets, layer sets, image sets):
// typed look-ups of its keys, each found in the first section that holds it, and the paths of
// the member files it names, which lie beside it.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/io/file.h"
#include "foundation/io/ini_file.h"
#include "foundation/variant.h"

class qvxSlideKeyFile {
 public:
  // Reads the whole key file through the file object; values keep their leading blanks.
  // `keep_text` takes the bytes as UTF-8 rather than ANSI.
  qvxSlideKeyFile(qvxFile& file, bool keep_text);

  // The stored value, or the fallback when the key is absent (empty when the value is).
  qvxVariant Value(const std::string& key, const qvxVariant& fallback = {}) const;
  // A value that does not fit 32 bits is code 9.
  int32_t Int(const std::string& key, int32_t fallback) const;
  float Float(const std::string& key, float fallback) const;
  // Absent keys give none; present ones their text, empty or not.
  std::optional<std::string> Text(const std::string& key) const;
  bool Has(const std::string& key) const { return Text(key).has_value(); }

  // A count, scale or size that a slide cannot have (outside [minimum, maximum]) is 1037 with
  // the key file's name.
  int32_t Bounded(const std::string& key, int32_t fallback, int64_t minimum, int64_t maximum) const;

  // The member file's name joined to the key file's folder with a backslash.
  std::string MemberPath(const std::string& name) const;
  const std::string& GetFileName() const { return file_name_; }

  // 1037 "The file is invalid" with the key file's name.
  [[noreturn]] void FailInvalid() const;

 private:
  std::string file_name_;
  qvxIniFile ini_;
};
