// Version numbers: parsing and printing them, and reading them from a file's version record.

#pragma once

#include <cstdint>
#include <string>

struct qvxVersionNumber {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t release = 0;
  uint32_t build = 1;

  qvxVersionNumber() = default;
  qvxVersionNumber(uint32_t major_number, uint32_t minor_number, uint32_t release_number,
                   uint32_t build_number)
      : major(major_number), minor(minor_number), release(release_number), build(build_number) {}
  // Up to four numbers separated by anything but digits; all four 0 is code 17, a number
  // beyond the int range code 9.
  explicit qvxVersionNumber(const std::string& text);

  // "%d.%d.%d.%d", or "%d.%d.%d" when build is 0.
  std::string GetText() const;
  bool operator==(const qvxVersionNumber&) const = default;
};

std::string qvxGetFileVersionString(const std::string& path, const std::string& key,
                                    const std::string& fallback);
qvxVersionNumber qvxGetProductVersion(const std::string& path);
std::string qvxGetModuleDescription();
std::string qvxGetPlatformName();
