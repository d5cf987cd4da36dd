// A byte count as a short human-readable text, as messages about large allocations show it.

#pragma once

#include <cstdint>
#include <string>

// Three significant digits, truncated, with the unit: "532 bytes", "1.46 KB", "14.6 MB",
// "146 GB". UTF-8.
std::string qvxOsFormatByteSize(int64_t bytes);
