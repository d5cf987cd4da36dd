// A slide held in memory and given to the library through the host's read callback.

#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/slide_reads.h"

namespace fuzz {

struct MemoryFile {
  std::span<const uint8_t> bytes;
};

inline uint8_t QVXR_CALL ReadMemoryFile(void* file_id, int32_t, int32_t,
                                        qvxrCallbackReadRequest* read) {
  const auto& file = *static_cast<const MemoryFile*>(file_id);
  if (read->offset > file.bytes.size() || file.bytes.size() - read->offset < read->size) return 0;
  if (read->size != 0) std::memcpy(read->buffer, file.bytes.data() + read->offset, read->size);
  read->filled = 1;
  return 1;
}

// The image id, or a negative code.
inline int32_t OpenThroughCallback(const std::string& name, MemoryFile& file) {
  qvxrCallbackReadFunction read = &ReadMemoryFile;
  void* callback;
  std::memcpy(&callback, &read, sizeof callback);
  Request open(QVXR_REQUEST_OPEN_CALLBACK);
  open.Set("filename", name.c_str())
      .Set64("filesize", static_cast<int64_t>(file.bytes.size()))
      .SetPointer("fileid", &file)
      .SetPointer("callback", callback);
  return open.Execute();
}

}  // namespace fuzz
