// The entropy decoder's view of the bytes of a scan: a 64-bit bit buffer, filled eight bytes at a
// time when none of them is 0xFF, and byte by byte around stuffed zeros, fill bytes and markers
// (T.81 F.1.2.3). At a marker, or where the input ends, the buffer is padded with zero bits; those
// are counted, so that a decoder can tell data that ended before its last unit from data that did
// not.

#pragma once

#include <cstdint>
#include <cstring>

namespace kit::jpeg {

// What a decoder keeps between blocks besides the bytes: a saved state restarts decoding exactly
// where it was taken, together with the position of the next unread byte.
struct HuffmanState {
  uint64_t bits = 0;    // Left-aligned; the top `count` bits are unread stream bits.
  int32_t count = 0;    // May fall below 0 when padding bits were read.
  int32_t padding = 0;  // Zero bits appended after the data ended; the lowest of `count`.
  int32_t eob_run = 0;  // Progressive AC: blocks left in the current end-of-band run.
  int32_t marker = 0;   // Marker code met by the reader, 0 for none.
};

// Supplies more bytes when `next` reaches `end`. It keeps the bytes from `keep` on (at most a
// few) in front of what it adds. Returns false at the end of the input.
using MoreBytes = bool (*)(void* context, const uint8_t* keep, const uint8_t** next,
                           const uint8_t** end);

struct BitReader {
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;
  MoreBytes more = nullptr;
  void* context = nullptr;
  HuffmanState state;

  // Padding bits were consumed: the data ended before what was decoded.
  bool Overrun() const { return state.count < state.padding; }

  // Forgets the buffered bits, as at a restart marker.
  void Reset() { state = HuffmanState{}; }

  // At least 57 bits are in the buffer afterwards.
  void Fill() {
    if (state.count > 56) return;
    if (end - next >= 8 && state.marker == 0) {
      uint64_t word;
      std::memcpy(&word, next, 8);
      word = __builtin_bswap64(word);
      // A byte of 0xFF is a zero byte in the complement.
      const uint64_t inverse = ~word;
      if (((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) == 0) {
        // No marker was met, so no padding was added and the count is not negative.
        const int count = state.count;
        state.bits |= word >> count;
        next += (63 - count) >> 3;
        state.count = count | 56;
        return;
      }
    }
    FillSlowly();
  }

  uint32_t Peek(int n) const { return static_cast<uint32_t>(state.bits >> (64 - n)); }
  void Skip(int n) {
    state.bits <<= n;
    state.count -= n;
  }
  // n from 1 to 16.
  uint32_t Take(int n) {
    const uint32_t value = Peek(n);
    Skip(n);
    return value;
  }

  // T.81 F.2.2.1: the n-bit magnitude category as a signed value.
  static int32_t Extend(uint32_t bits, int n) {
    return static_cast<int32_t>(bits) -
           static_cast<int32_t>(((bits >> (n - 1)) ^ 1) * ((1u << n) - 1));
  }

  void FillSlowly() {
    int count = state.count;
    if (count < 0) {
      state.padding -= count;
      count = 0;
    }
    uint64_t bits = count > 0 ? state.bits & (~0ull << (64 - count)) : 0;
    while (count <= 56) {
      if (state.marker == 0) {
        if (end - next < 2 && !Refill()) {
          if (next == end) {
            state.marker = -1;  // The input ended without a marker.
            continue;
          }
        }
        if (next != end) {
          uint8_t byte = *next;
          if (byte != 0xFF) {
            ++next;
            bits |= static_cast<uint64_t>(byte) << (56 - count);
            count += 8;
            continue;
          }
          if (end - next >= 2) {
            const uint8_t follower = next[1];
            if (follower == 0x00) {
              next += 2;
              bits |= uint64_t{0xFF} << (56 - count);
              count += 8;
              continue;
            }
            if (follower == 0xFF) {
              ++next;  // A fill byte.
              continue;
            }
            state.marker = follower;  // Left unread for the marker search.
            continue;
          }
          // A last 0xFF with nothing after it.
          state.marker = -1;
          continue;
        }
      }
      state.padding += 64 - count;
      count = 64;
    }
    state.bits = bits;
    state.count = count;
  }

  bool Refill() {
    if (more == nullptr) return false;
    return more(context, next, &next, &end);
  }
};

}  // namespace kit::jpeg
