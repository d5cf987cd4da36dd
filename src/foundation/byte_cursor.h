// The one bounded cursor through which every binary structure is parsed. Each read checks the
// room left by subtraction, so no offset or count from a file can overflow, and a short
// structure fails instead of reading past its end.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/exception.h"

enum class qvxByteOrder { kLittle, kBig };

class qvxByteCursor {
 public:
  // Failures go to the handler, or are qvxException code 6 "File error" without one.
  explicit qvxByteCursor(std::span<const uint8_t> bytes, qvxByteOrder order = qvxByteOrder::kLittle,
                         qvxFailureHandler fail = nullptr)
      : bytes_(bytes), order_(order), fail_(fail) {}

  size_t Position() const { return position_; }
  size_t Size() const { return bytes_.size(); }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return position_ == bytes_.size(); }
  qvxByteOrder GetByteOrder() const { return order_; }

  // Fails unless count bytes remain.
  void Require(size_t count) const {
    if (count > bytes_.size() - position_) FailShort(count);
  }
  void Skip(size_t count) {
    Require(count);
    position_ += count;
  }
  // To an absolute position; the end itself is allowed.
  void Seek(size_t position);

  uint8_t ReadU8() { return Read<uint8_t>(order_); }
  uint16_t ReadU16() { return Read<uint16_t>(order_); }
  uint32_t ReadU32() { return Read<uint32_t>(order_); }
  uint64_t ReadU64() { return Read<uint64_t>(order_); }
  int8_t ReadI8() { return static_cast<int8_t>(Read<uint8_t>(order_)); }
  int16_t ReadI16() { return static_cast<int16_t>(Read<uint16_t>(order_)); }
  int32_t ReadI32() { return static_cast<int32_t>(Read<uint32_t>(order_)); }
  int64_t ReadI64() { return static_cast<int64_t>(Read<uint64_t>(order_)); }

  uint16_t ReadU16LE() { return Read<uint16_t>(qvxByteOrder::kLittle); }
  uint32_t ReadU32LE() { return Read<uint32_t>(qvxByteOrder::kLittle); }
  uint16_t ReadU16BE() { return Read<uint16_t>(qvxByteOrder::kBig); }
  float ReadF32();
  double ReadF64();

  // An unsigned integer of the given byte order; T is uint8_t to uint64_t.
  template <typename T>
  T Read(qvxByteOrder order) {
    Require(sizeof(T));
    T value = 0;
    const uint8_t* p = bytes_.data() + position_;
    for (size_t i = 0; i < sizeof(T); ++i) {
      const size_t index = order == qvxByteOrder::kLittle ? sizeof(T) - 1 - i : i;
      value = static_cast<T>((uint64_t{value} << 8) | p[index]);
    }
    position_ += sizeof(T);
    return value;
  }

  uint8_t PeekU8() const {
    Require(1);
    return bytes_[position_];
  }
  // The next count bytes, advancing past them.
  std::span<const uint8_t> ReadBytes(size_t count);
  void ReadInto(std::span<uint8_t> destination);
  // A text of count raw bytes, cut at its first zero byte.
  std::string ReadText(size_t count);
  // A cursor over the next count bytes, advancing past them; it shares order and handler.
  qvxByteCursor Sub(size_t count);
  // A cursor over [offset, offset + count) of the whole span; this cursor does not move.
  qvxByteCursor SubAt(size_t offset, size_t count) const;
  std::span<const uint8_t> Rest() const { return bytes_.subspan(position_); }

  [[noreturn]] void Fail(const std::string& info) const;

 private:
  [[noreturn]] void FailShort(size_t count) const;

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  qvxByteOrder order_;
  qvxFailureHandler fail_;
};
