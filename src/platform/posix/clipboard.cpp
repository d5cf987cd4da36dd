// A POSIX system has no clipboard that a library may reach without a display connection.

#include "platform/clipboard.h"

bool qvxOsCopyBitmapToClipboard(std::span<const uint8_t>, std::span<const uint8_t>) {
  return false;
}
