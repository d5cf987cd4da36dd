// The bounded cursor's checked moves and its failures.

#include "foundation/byte_cursor.h"

#include <bit>
#include <cstring>

#include "foundation/format.h"

// Moves a bounded cursor over bytes it does not own and turns any move that does not fit into a
// failure. Blocks, texts and consecutive sub-cursors go through ReadBytes, which checks the room
// before it advances, so a failed read leaves the position alone. A sub-cursor counts positions
// from the start of its own window, and the underlying bytes must outlive it.
void qvxByteCursor::Seek(size_t position) {
  if (position > bytes_.size()) {
    Fail(qvxFormat("position %zu lies beyond the %zu bytes of the structure", position,
                   bytes_.size()));
  }
  position_ = position;
}

// The byte order is settled by the integer read; the bits are then reinterpreted, so 0x3F800000
// gives 1.0.
float qvxByteCursor::ReadF32() { return std::bit_cast<float>(ReadU32()); }

double qvxByteCursor::ReadF64() { return std::bit_cast<double>(ReadU64()); }

std::span<const uint8_t> qvxByteCursor::ReadBytes(size_t count) {
  Require(count);
  const std::span<const uint8_t> bytes = bytes_.subspan(position_, count);
  position_ += count;
  return bytes;
}

void qvxByteCursor::ReadInto(std::span<uint8_t> destination) {
  const std::span<const uint8_t> bytes = ReadBytes(destination.size());
  // An empty span may have a null pointer, which memcpy must not be given even for no bytes.
  if (!bytes.empty()) std::memcpy(destination.data(), bytes.data(), bytes.size());
}

std::string qvxByteCursor::ReadText(size_t count) {
  const std::span<const uint8_t> bytes = ReadBytes(count);
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The cursor has already passed the whole field: "AB" padded with two zeros to 4 bytes moves it
  // by 4.
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

qvxByteCursor qvxByteCursor::Sub(size_t count) {
  return qvxByteCursor(ReadBytes(count), order_, fail_);
}

qvxByteCursor qvxByteCursor::SubAt(size_t offset, size_t count) const {
  // Testing the offset first keeps the subtraction from wrapping. Of 100 bytes, 20 at 90 fail
  // because only 10 are left, while 0 at 100 pass.
  if (offset > bytes_.size() || count > bytes_.size() - offset) {
    Fail(qvxFormat("%zu bytes at %zu lie beyond the %zu bytes of the structure", count, offset,
                   bytes_.size()));
  }
  return qvxByteCursor(bytes_.subspan(offset, count), order_, fail_);
}

void qvxByteCursor::Fail(const std::string& info) const {
  qvxFail(fail_, qvxErrorCode::kFile, info);
}

void qvxByteCursor::FailShort(size_t count) const {
  Fail(qvxFormat("%zu bytes needed at %zu of a structure of %zu bytes", count, position_,
                 bytes_.size()));
}
