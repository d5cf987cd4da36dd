// Slides of several files (tile sets, raw layer sets, image sets, Mirax folders): the input's
// files are written into a private folder and the key file is opened by path, or for Mirax
// through the read callback with the path as its name, as a host would.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

#include "fuzz/callback_file.h"
#include "fuzz/file_set.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "qvx-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

void Write(const fs::path& path, std::span<const uint8_t> bytes) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Empties the folder between inputs and removes it when the fuzzer ends.
struct FolderCleaner {
  ~FolderCleaner() {
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
  }
  void Empty() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(Folder(), ignored)) {
      fs::remove_all(entry.path(), ignored);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::UseUtf8();
  static const FolderCleaner cleaner;
  cleaner.Empty();

  const std::string extension = fuzz::kSetExtensions[data[0] % std::size(fuzz::kSetExtensions)];
  const auto files = fuzz::UnpackFiles(std::span(data + 1, size - 1));
  if (files.empty()) return 0;
  const fs::path key_file = Folder() / ("slide." + extension);
  Write(key_file, files[0].bytes);
  for (size_t i = 1; i < files.size(); ++i) {
    if (fuzz::IsSafeName(files[i].name)) Write(Folder() / files[i].name, files[i].bytes);
  }

  int32_t image = 0;
  if (extension == "mrxs") {
    fuzz::MemoryFile file{files[0].bytes};
    image = fuzz::OpenThroughCallback(key_file.string(), file);
  } else {
    fuzz::Request open(QVXR_REQUEST_OPEN_FILE);
    open.Set("filename", key_file.string().c_str());
    image = open.Execute();
  }
  if (image > 0) {
    fuzz::ReadImage(image);
    fuzz::CloseImage(image);
  }
  return 0;
}
