// Writing a fixture's bytes to a file, for tests that open slides by path, and reading a file
// whole.

#pragma once

#include <fstream>
#include <iterator>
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

// Throws when the file cannot be read.
inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
