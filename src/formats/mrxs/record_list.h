// The record lists of a Mirax index file: a head {0, first page} and a chain of pages, each
// {record count, next page, records}. Every structure is read through the bounded cursor over the
// index bytes, and a chain that comes back to a page it has visited is refused, so a damaged
// index can neither read outside itself nor loop.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_set>

#include "foundation/byte_cursor.h"

// Offsets in the index that lie outside it are code 8, as other offsets outside a buffer are.
[[noreturn]] void qvxMrxsIndexOutOfRange(const std::string& info);

struct qvxMrxsPage {
  uint32_t offset = 0;
  uint32_t next = 0;
  // count records of the list's size; empty when the stored count is below 1.
  int32_t count = 0;
  qvxByteCursor records{{}};
};

class qvxMrxsRecordList {
 public:
  // Reads the head at `offset`; a head whose first field is not 0 is code 1 "Unexpected file
  // structure".
  qvxMrxsRecordList(std::span<const uint8_t> index, uint32_t offset, size_t record_size);

  uint32_t GetFirstPage() const { return first_page_; }
  // The next page of the chain; false after the last. A page met twice is 1037.
  bool Next(qvxMrxsPage& page);

 private:
  std::span<const uint8_t> index_;
  size_t record_size_;
  uint32_t first_page_ = 0;
  uint32_t next_ = 0;
  std::unordered_set<uint32_t> visited_;
};
