// The result of the kit's JPEG primitives. They never throw.

#pragma once

#include <string_view>

namespace kit::jpeg {

enum class [[nodiscard]] Status{
    kOk = 0,
    kBadTable,  // Code-length counts that no prefix code has, or more than 256 symbols.
    kBadCode,   // Entropy-coded data holding a code that the table lacks, or a run past the block.
    kNoRoom,    // An output buffer too small for the worst case of the next unit.
};

std::string_view StatusText(Status status);

}  // namespace kit::jpeg
