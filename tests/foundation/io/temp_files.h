// A folder of its own for a test's files, removed with everything in it afterwards.

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

class TempFolder {
 public:
  TempFolder() {
    // GoogleTest returns null here outside a running test, so a TempFolder must be created inside
    // one.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps parallel runs apart. Two folders alive in one test would share this
    // path, and the first to go would delete the other's files.
    path_ = std::filesystem::temp_directory_path() /
            ("qvx_" + std::string(test->test_suite_name()) + "_" + test->name() + "_" +
             std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
  }

  std::string Path(const std::string& name) const { return (path_ / name).string(); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // before the path is returned. An existing file is replaced.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};
