// The system clipboard, where the system has one.

#pragma once

#include <cstdint>
#include <span>

// Puts a device-independent bitmap (its 40-byte information header followed by the pixel
// bytes) on the clipboard. False when there is no clipboard or it refuses.
bool qvxOsCopyBitmapToClipboard(std::span<const uint8_t> header, std::span<const uint8_t> pixels);
