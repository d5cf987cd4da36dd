// The temporary folder from TMPDIR, as POSIX programs agree.

#include "platform/temp_folder.h"

#include <stdlib.h>

std::string qvxOsTempFolder() {
  const char* folder = ::getenv("TMPDIR");
  std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}
