// The user's folder for temporary files.

#pragma once

#include <string>

// UTF-8, with its trailing separator, as the system gives it.
std::string qvxOsTempFolder();
