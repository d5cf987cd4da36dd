// The entropy encoder's output: bits gathered in a 64-bit accumulator and written eight bytes at
// a time, with a zero byte stuffed after every 0xFF (T.81 F.1.2.3). The caller guarantees room
// for the worst case of each unit it codes before coding it.

#pragma once

#include <cstdint>
#include <cstring>

namespace kit::jpeg {

// The most bytes that one block of a sequential scan can produce: a DC code of 16 bits with 11
// extra bits and 63 AC codes of 16 bits with 10 extra bits give 27 + 63 x 26 = 1665 bits; with
// the 63 bits that the accumulator may hold from before, 1728 bits, that is 216 bytes, twice that
// if every byte is 0xFF and gets a stuffed zero: 432 bytes.
constexpr int kMaxBlockBytes = 432;

struct BitWriter {
  uint8_t* next = nullptr;
  uint64_t bits = 0;  // The low `count` bits are pending, the oldest highest.
  int count = 0;      // 0 to 64.

  // `length` from 0 to 32, `code` below 2^length.
  void Put(uint32_t code, int length) {
    if (count + length <= 64) {
      bits = (bits << length) | code;
      count += length;
      return;
    }
    // The accumulator takes the code's high bits and goes out whole; the rest stays pending.
    const int room = 64 - count;
    const int rest = length - room;
    Emit64(room == 0 ? bits : (bits << room) | (code >> rest));
    bits = code;
    count = rest;
  }

  void Emit64(uint64_t word) {
    const uint64_t inverse = ~word;
    if (((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) == 0) [[likely]] {
      word = __builtin_bswap64(word);
      std::memcpy(next, &word, 8);
      next += 8;
      return;
    }
    for (int shift = 56; shift >= 0; shift -= 8) {
      const uint8_t byte = static_cast<uint8_t>(word >> shift);
      *next++ = byte;
      if (byte == 0xFF) *next++ = 0;
    }
  }

  // Pads the pending bits with ones to a whole byte and writes them (T.81 F.1.2.3).
  void Flush() {
    const int pad = (8 - count % 8) % 8;
    bits = (bits << pad) | ((1u << pad) - 1);
    count += pad;
    while (count > 0) {
      count -= 8;
      const uint8_t byte = static_cast<uint8_t>(bits >> count);
      *next++ = byte;
      if (byte == 0xFF) *next++ = 0;
    }
    count = 0;
    bits = 0;
  }
};

}  // namespace kit::jpeg
