/*
 * Walks a linked chain of record pages in the index bytes. The constructor reads the eight-byte
 * head and keeps the first page's offset; each Next call then reads one page header, hands out a
 * cursor over that page's records and steps to the following offset, where 0 ends the chain.
 */
#include "formats/mrxs/record_list.h"

#include "foundation/exception.h"
#include "foundation/format.h"
#include "image/image_exception.h"

void qvxMrxsIndexOutOfRange(const std::string& info) {
  throw qvxException(qvxErrorCode::kInvalidParameter, "Mirax index: " + info, true);
}

qvxMrxsRecordList::qvxMrxsRecordList(std::span<const uint8_t> index, uint32_t offset,
                                     size_t record_size)
    : index_(index), record_size_(record_size) {
  qvxByteCursor head =
      qvxByteCursor(index, qvxByteOrder::kLittle, qvxMrxsIndexOutOfRange).SubAt(offset, 8);
  if (head.ReadU32() != 0) {
    throw qvxException(qvxErrorCode::kUnexpected, "Unexpected file structure", true);
  }
  first_page_ = head.ReadU32();
  next_ = first_page_;
}

bool qvxMrxsRecordList::Next(qvxMrxsPage& page) {
  if (next_ == 0) return false;
  if (!visited_.insert(next_).second) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile,
                            qvxFormat("Mirax index page chain loops at offset %u", next_));
  }
  const qvxByteCursor index(index_, qvxByteOrder::kLittle, qvxMrxsIndexOutOfRange);
  qvxByteCursor header = index.SubAt(next_, 8);
  page.offset = next_;
  page.count = header.ReadI32();
  page.next = header.ReadU32();
  // The records follow the header; their room is checked before any is read.
  const size_t count = page.count < 1 ? 0 : static_cast<size_t>(page.count);
  // With 16-byte records, a count of 3 at offset 100 gives a cursor over the 48 bytes from 108.
  page.records =
      count == 0 ? qvxByteCursor({}) : index.SubAt(size_t{next_} + 8, count * record_size_);
  // A negative count becomes 0, yet the walk still goes on to the next page.
  if (count == 0) page.count = 0;
  next_ = page.next;
  return true;
}
