/*
 * Turns a status into fixed text, viewing string literals that outlive every caller.
 */
#include "kit/jpeg/status.h"

namespace kit::jpeg {

std::string_view StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return "no error";
    case Status::kBadTable:
      return "invalid Huffman table";
    case Status::kBadCode:
      return "invalid entropy-coded data";
    case Status::kNoRoom:
      return "output buffer too small";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "unknown status";
}

}  // namespace kit::jpeg
