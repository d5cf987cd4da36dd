// The multi-file fuzzer's input: a format byte, then the files of one slide, each as a one-byte
// name length, the name, a four-byte little-endian size and the bytes. The first file is the key
// file. The seeding program packs a fixture's folder this way; the fuzzer unpacks it into a
// private folder.

#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

// The formats of a slide of several files, chosen by the first byte.
inline constexpr const char* kSetExtensions[] = {"vms", "vmu", "qvxis", "mrxs"};

struct SetFile {
  std::string name;
  std::span<const uint8_t> bytes;
};

// A relative name that stays inside the folder: letters, digits, "._-()" and single slashes
// between non-empty parts that are not "..".
inline bool IsSafeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  if (name.find("//") != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '(' || c == ')' || c == '/' || c == ',';
  });
}

// At most 64 files; a short record ends the list.
inline std::vector<SetFile> UnpackFiles(std::span<const uint8_t> data) {
  std::vector<SetFile> files;
  while (!data.empty() && files.size() < 64) {
    const size_t name_size = data[0];
    if (data.size() < 1 + name_size + 4) break;
    SetFile file;
    file.name.assign(reinterpret_cast<const char*>(data.data() + 1), name_size);
    const uint8_t* size_bytes = data.data() + 1 + name_size;
    const uint32_t size = size_bytes[0] | size_bytes[1] << 8 | size_bytes[2] << 16 |
                          static_cast<uint32_t>(size_bytes[3]) << 24;
    data = data.subspan(1 + name_size + 4);
    file.bytes = data.first(std::min<size_t>(size, data.size()));
    data = data.subspan(file.bytes.size());
    files.push_back(file);
  }
  return files;
}

inline void PackFile(std::vector<uint8_t>& out, const std::string& name,
                     std::span<const uint8_t> bytes) {
  out.push_back(static_cast<uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  const auto size = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace fuzz
