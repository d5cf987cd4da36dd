#include "platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Neither a link nor a FIFO put in the file's place can make this follow it or wait.
bool SyncPath(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  return synced;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool qvxOsReplaceFile(const std::string& source, const std::string& target) {
  const std::string from = NativePath(source);
  const std::string to = NativePath(target);
  if (!SyncPath(from, O_RDONLY)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  // The rename itself lives in the folder; without this a crash may forget it. The new
  // content is in place either way, so a failure here is not reported.
  SyncPath(FolderOf(to), O_RDONLY | O_DIRECTORY);
  return true;
}
