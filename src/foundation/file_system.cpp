// File-system and clipboard calls with UTF-8 paths, through the platform.

#include "foundation/file_system.h"

#include "platform/clipboard.h"
#include "platform/os_file.h"

bool qvxFileExists(const std::string& path) { return qvxOsPathExists(path); }

bool qvxDeleteFile(const std::string& path) { return qvxOsDeleteFile(path); }

void qvxCopyBitmapToClipboard(std::span<const uint8_t> header, std::span<const uint8_t> pixels) {
  qvxOsCopyBitmapToClipboard(header, pixels);
}
