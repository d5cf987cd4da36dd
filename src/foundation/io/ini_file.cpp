// Loading and parsing key files.

#include "foundation/io/ini_file.h"

#include <array>

#include "foundation/exception.h"
#include "foundation/io/local_file.h"
#include "foundation/text_encoding.h"
#include "foundation/text_list.h"

qvxIniFile::qvxIniFile(const std::string& file_name) : file_name_(file_name) {
  if (file_name.empty()) return;
  qvxSimpleFile file(file_name, qvxFileMode::kRead);
  Load(file);
}

qvxIniFile::qvxIniFile(bool keep_text, qvxFile& file, bool trim_values)
    : file_name_(file.GetName()), keep_text_(keep_text), trim_values_(trim_values) {
  Load(file);
}

void qvxIniFile::Load(qvxFile& file) {
  qvxFileAccessor accessor = file.OpenRead();
  const int64_t size = accessor.GetSize();
  if (size > kMaxSize) throw qvxException(qvxErrorCode::kFile, file_name_ + " (too large)", true);
  int32_t count = accessor.GetSizeInt();
  std::array<uint8_t, 3> mark{};
  accessor.Read(mark.data(), 3, "Check BOM");
  if (mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
    count -= 3;
  } else {
    accessor.Seek(int64_t{0});
  }
  std::string text(static_cast<size_t>(std::max(count, 0)), '\0');
  if (count > 0) text.resize(accessor.Read(text.data(), static_cast<uint32_t>(count), {}));
  Parse(keep_text_ ? text : qvxAnsiToUtf8(text));
}

void qvxIniFile::Parse(const std::string& text) {
  sections_.clear();
  text_ = text;
  static constexpr std::string_view kOuterBlanks = " \r\n\t";
  const size_t first = text.find_first_not_of(kOuterBlanks);
  std::string body = first == std::string::npos
                         ? std::string()
                         : text.substr(first, text.find_last_not_of(kOuterBlanks) - first + 1);
  body = qvxReplaceAll(std::move(body), "\r\n", "\n");
  body = qvxReplaceAll(std::move(body), "\r", "\n");

  std::string section;
  for (const std::string& line : qvxSplit(body, "\n")) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos && equals > 0) {
      const std::string key = qvxTrim(line.substr(0, equals));
      const std::string rest = line.substr(equals + 1);
      sections_[section][key] = trim_values_ ? qvxTrim(rest) : qvxTrimRight(rest);
    } else {
      section.clear();
      for (const char c : line) {
        if (c != '[' && c != ']') section.push_back(c);
      }
    }
  }
}

qvxVariant qvxIniFile::GetValue(const std::string& section, const std::string& key,
                                const qvxVariant& fallback) const {
  const Section* keys = FindSection(section);
  if (keys == nullptr) return fallback;
  const std::string* value = keys->Find(key);
  if (value == nullptr) return fallback;
  return value->empty() ? qvxVariant() : qvxVariant(*value);
}

qvxVariant qvxIniFile::FindValue(const std::string& key, const qvxVariant& fallback) const {
  for (const auto& [name, keys] : sections_) {
    if (const std::string* value = keys.Find(key)) {
      return value->empty() ? qvxVariant() : qvxVariant(*value);
    }
  }
  return fallback;
}

const qvxIniFile::Section* qvxIniFile::FindSection(const std::string& section) const {
  return sections_.Find(section);
}
