// The library's own module: where its file lies and which version it carries.

#pragma once

#include <optional>
#include <string>

// The full UTF-8 path of the module that holds this code (the shared library, or the program
// it was linked into).
std::string qvxOsModulePath();

// The full UTF-8 path of the running program; empty when the system does not tell.
std::string qvxOsApplicationPath();

// One value of a file's version record ("ProductVersion", "FileVersion", "FileDescription"),
// or none when the file has no such record or value. Only the library's own module carries
// one on systems without version resources.
std::optional<std::string> qvxOsFileVersionValue(const std::string& path, const std::string& key);

// The name of the platform the library was built for.
const char* qvxOsPlatformName();
