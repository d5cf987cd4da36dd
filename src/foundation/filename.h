// A path with its parts: folder, name, title and extension. Both '\' and '/' separate folders.
// "file://localhost" URLs and the extended-length UNC form are brought to plain paths.

#pragma once

#include <cstdint>
#include <string>

class qvxFilename : public std::string {
 public:
  qvxFilename() = default;
  // Trims white space and normalises the URL and UNC prefixes.
  explicit qvxFilename(const std::string& text);
  explicit qvxFilename(const char* text) : qvxFilename(std::string(text ? text : "")) {}
  // The text as it is, without trimming or prefix handling.
  qvxFilename& operator=(const std::string& text) {
    std::string::operator=(text);
    return *this;
  }

  const std::string& GetPath() const { return *this; }
  std::string GetDirectory() const;
  std::string GetName() const;
  std::string GetTitle() const;
  std::string GetExtension() const;
  // The position of the last '\' or '/'; -1 when there is neither.
  int64_t FindLastSeparator() const;
};
