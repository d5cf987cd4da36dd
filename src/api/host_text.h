// The texts that cross the boundary: host names and strings in the configured encoding in, the
// library's UTF-8 texts out. Inside the library every text is UTF-8.

#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum class qvxrTextEncoding : int32_t { kUtf16 = 0, kUtf8 = 1, kAnsi = 2 };

// The process-wide encoding, UTF-16 at load. A plain value read by every call: a change while
// other threads convert texts takes effect call by call.
qvxrTextEncoding qvxrGetTextEncoding();
void qvxrSetTextEncoding(qvxrTextEncoding encoding);

// A zero-terminated host text in the current encoding as UTF-8; null reads as the empty text.
std::string qvxrDecodeName(const void* text);

// A text kept for the host in one of the two widths.
struct qvxrKeptText {
  std::u16string wide;
  std::string narrow;
};

// Stores the UTF-8 text in the current encoding into the kept text and returns its first unit.
const void* qvxrEncodeInto(qvxrKeptText& kept, const std::string& text);
