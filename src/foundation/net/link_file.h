// Link files: INI-style ".qvxh" files that name a remote slide by its URL, the file name that
// chooses its image class, and its size. Opening one gives the remote file.

#pragma once

#include <memory>
#include <string_view>

#include "foundation/exception.h"
#include "foundation/io/file.h"

inline constexpr std::string_view kLinkFileExtension = "qvxh";

// Reads the keys "URL" (required), "Filename" and "FileSize" from any section and returns the
// remote file; a size of 0 or none lets the remote file ask the server. A missing URL, or a
// negative size, is reported through the handler with the info "URL is required" or "FileSize"
// (the image model throws its "The file is invalid" there). Key-file and network errors pass.
std::unique_ptr<qvxFile> qvxOpenLinkFile(qvxFile& link_file, qvxFailureHandler on_invalid);
