// Writing a fixture's bytes to a file, for tests that open slides by path.

#pragma once

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/picture.h"

// Replaces the file's content; throws when the file cannot be written.
inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}
