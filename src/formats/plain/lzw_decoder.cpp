#include "formats/plain/lzw_decoder.h"

#include <cstring>

#include "foundation/exception.h"
#include "foundation/format.h"

namespace {

constexpr size_t kWord = sizeof(uint64_t);

// Bits are taken most significant first; the holder is refilled a byte at a time while it has
// room, so one refill serves several codes.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> input) : input_(input) {}

  // False when the input cannot supply `width` more bits.
  bool Read(uint32_t width, uint32_t& code) {
    if (held_ < width) {
      while (held_ <= 56 && position_ < input_.size()) {
        bits_ |= uint64_t{input_[position_++]} << (56 - held_);
        held_ += 8;
      }
      if (held_ < width) return false;
    }
    code = static_cast<uint32_t>(bits_ >> (64 - width));
    bits_ <<= width;
    held_ -= width;
    return true;
  }

 private:
  std::span<const uint8_t> input_;
  size_t position_ = 0;
  uint64_t bits_ = 0;
  uint32_t held_ = 0;
};

}  // namespace

void qvxLzwTable::Reset() {
  size_ = kFirstFree;
  width_ = 9;
}

size_t qvxLzwTable::Decode(std::span<const uint8_t> input, std::span<uint8_t> output) {
  Reset();
  BitReader reader(input);
  uint8_t* const out = output.data();
  const size_t limit = output.size();
  size_t position = 0;
  bool have_previous = false;
  Entry previous;
  uint32_t code = 0;

  while (position < limit && reader.Read(width_, code)) {
    if (code == kEndOfInformation) break;
    if (code == kClear) {
      Reset();
      have_previous = false;
      continue;
    }
    // The string of the previous code plus the first byte of this one begins where the
    // previous string was written, since this one follows it. Offsets stay below 2^32: the
    // output is a buffer of at most that many bytes.
    if (have_previous && size_ < kMaxCodes) {
      entries_[size_++] = {previous.offset, previous.length + 1};
      // One code early, as TIFF writers do: width w+1 once the table holds 2^w - 1 entries.
      if (size_ == (1u << width_) - 1 && width_ < 12) ++width_;
    }
    if (code >= size_) {
      throw qvxException(qvxErrorCode::kIndexRange,
                         qvxFormat("qvxLzwTable::Decode: code %u beyond the table", code));
    }
    const auto at = static_cast<uint32_t>(position);
    if (code < kClear) {
      out[position++] = static_cast<uint8_t>(code);
      previous = {at, 1};
    } else {
      const Entry entry = entries_[code];
      const size_t count = std::min<size_t>(entry.length, limit - position);
      const uint8_t* source = out + entry.offset;
      uint8_t* destination = out + position;
      const size_t distance = position - entry.offset;
      if (distance >= kWord && limit - position >= count + kWord) {
        // Whole words, the last one running past the string into output not yet written:
        // words never overlap their own source, and the bytes past the string are rewritten
        // by the strings that follow.
        for (size_t i = 0; i < count; i += kWord) {
          uint64_t word;
          std::memcpy(&word, source + i, kWord);
          std::memcpy(destination + i, &word, kWord);
        }
      } else {
        // Near the end of the output, or a string that overlaps its own copy (the string made
        // by this very code reads its first byte after writing it).
        for (size_t i = 0; i < count; ++i) destination[i] = source[i];
      }
      position += count;
      previous = {at, entry.length};
    }
    have_previous = true;
  }
  return position;
}

void qvxUndoHorizontalDifferencing(uint8_t* pixels, size_t rows, size_t row_bytes, size_t stride,
                                   uint32_t channels) {
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* row = pixels + y * stride;
    for (size_t i = channels; i < row_bytes; ++i) {
      row[i] = static_cast<uint8_t>(row[i] + row[i - channels]);
    }
  }
}
