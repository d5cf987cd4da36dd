// The few calls on the file system and the clipboard that take UTF-8 paths. None of them throws.

#pragma once

#include <cstdint>
#include <span>
#include <string>

bool qvxFileExists(const std::string& path);
bool qvxDeleteFile(const std::string& path);
// A device-independent bitmap: the 40-byte information header, then the pixel bytes. Nothing
// happens where the system has no clipboard.
void qvxCopyBitmapToClipboard(std::span<const uint8_t> header, std::span<const uint8_t> pixels);
