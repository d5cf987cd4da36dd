// One TIFF image file directory held in memory: its entries in file order, each with the high
// 32 bits of its value field, which BigTIFF stores inline and large classic files store after
// the directory.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One directory entry, its numbers in host order. `value` is the low 32 bits of the value field:
// the value itself when it fits there (a single BYTE or SHORT already widened), else the offset
// of the values. `field` keeps the value field's bytes as stored, for arrays that fit in it.
struct qvxTiffTagEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;
  uint32_t high = 0;
  std::array<uint8_t, 8> field{};
  // Where the value field lies in the file: where the values are when they fit in it.
  uint64_t field_position = 0;

  uint64_t FullValue() const { return (uint64_t{high} << 32) | value; }
};

class qvxTiffIfd {
 public:
  // An IFD holds at most this many entries: its count is 16 bits in classic files.
  static constexpr uint32_t kMaxEntries = 0xFFFF;

  // Empties the directory and reserves room for the capacity.
  void Init(uint16_t capacity);
  // Appends an entry with high word 0 (the writer's use). The value is written to the value
  // field as a little-endian 32-bit word.
  void AddEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value);
  void Append(const qvxTiffTagEntry& entry) { entries_.push_back(entry); }

  // The first entry with the tag. When there is none: with `required`, 1027 naming the tag as
  // "0x%x"; without, null.
  const qvxTiffTagEntry* FindTag(uint16_t tag, bool required = false) const;
  bool HasTag(uint16_t tag) const { return FindTag(tag) != nullptr; }

  // Ascending by tag; entries with equal tags keep their order.
  void SortByTag();

  std::span<const qvxTiffTagEntry> Entries() const { return entries_; }
  uint16_t GetCount() const { return static_cast<uint16_t>(entries_.size()); }

 private:
  std::vector<qvxTiffTagEntry> entries_;
};
