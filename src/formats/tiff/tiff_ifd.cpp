/*
 * Holds directory entries in a vector and finds them by linear scan, so lookups work before and
 * after sorting. Pointers from FindTag point into that vector: appending, sorting or Init can
 * leave them stale.
 */
#include "formats/tiff/tiff_ifd.h"

#include <algorithm>

#include "foundation/format.h"
#include "image/image_exception.h"

void qvxTiffIfd::Init(uint16_t capacity) {
  entries_.clear();
  entries_.reserve(capacity);
}

void qvxTiffIfd::AddEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  qvxTiffTagEntry entry{.tag = tag, .type = type, .count = count, .value = value};
  // Lowest byte first: 0x0102 gives 02 01 00 00, and the upper four bytes stay 0.
  for (size_t i = 0; i < 4; ++i) entry.field[i] = static_cast<uint8_t>(value >> (8 * i));
  entries_.push_back(entry);
}

const qvxTiffTagEntry* qvxTiffIfd::FindTag(uint16_t tag, bool required) const {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [tag](const auto& e) { return e.tag == tag; });
  if (found != entries_.end()) return &*found;
  if (required) {
    throw qvxImageException(qvxImageErrorCode::kMissingTiffTag, qvxFormat("0x%x", tag));
  }
  return nullptr;
}

void qvxTiffIfd::SortByTag() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const auto& a, const auto& b) { return a.tag < b.tag; });
}
