// Where the library's module lies, files beside it, the temporary folder and joining paths.

#pragma once

#include <string>

#include "foundation/filename.h"

qvxFilename qvxGetModulePath();
std::string qvxGetPathBesideModule(const std::string& name);
// With its trailing separator.
std::string qvxGetTempPath();
// The folder trimmed of white space and of one trailing '\' or '/', then '\' and the name. A
// backslash separates folders on every platform.
std::string qvxPathCombine(const std::string& folder, const std::string& name);
