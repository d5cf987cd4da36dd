// Reversal of the bytes of an unsigned value, for big-endian structures.

#pragma once

#include <cstdint>

constexpr uint16_t qvxByteSwap16(uint16_t value) {
  return static_cast<uint16_t>((value >> 8) | (value << 8));
}
constexpr uint32_t qvxByteSwap32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
constexpr uint64_t qvxByteSwap64(uint64_t value) {
  return (uint64_t{qvxByteSwap32(static_cast<uint32_t>(value))} << 32) |
         qvxByteSwap32(static_cast<uint32_t>(value >> 32));
}
