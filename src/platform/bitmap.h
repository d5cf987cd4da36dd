// The picture handed to an outside library that scans images: a 24-bit device-independent
// bitmap, rows top first in blue, green, red, each padded to a multiple of 4 bytes. On Windows
// it is a GDI DIB section; elsewhere its header and bits in memory.

#pragma once

#include <cstdint>
#include <memory>
#include <span>

// The fields of a device-independent bitmap's information header, and its bits. A negative
// height stores the top row first. The handle of a bitmap outside Windows points at one.
struct qvxOsBitmapInfo {
  uint32_t header_size = 40;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 1;
  uint16_t bits_per_pixel = 24;
  uint32_t compression = 0;
  uint32_t image_size = 0;
  int32_t x_pixels_per_metre = 0;
  int32_t y_pixels_per_metre = 0;
  uint32_t colours_used = 0;
  uint32_t colours_important = 0;
  const uint8_t* bits = nullptr;
};

// Owns the bitmap and deletes it when destroyed.
class qvxOsBitmap {
 public:
  // A bitmap of `width` x `height` pixels, top row first, filled from `rows`: `height` rows of
  // width x 3 bytes padded to a multiple of 4. Null when the system cannot make one.
  static std::unique_ptr<qvxOsBitmap> Create(int32_t width, int32_t height,
                                             std::span<const uint8_t> rows);
  ~qvxOsBitmap();
  qvxOsBitmap(const qvxOsBitmap&) = delete;
  qvxOsBitmap& operator=(const qvxOsBitmap&) = delete;

  // What the library is given: the bitmap's HBITMAP on Windows, a qvxOsBitmapInfo elsewhere.
  void* Handle() const;

 private:
  struct State;
  explicit qvxOsBitmap(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The bytes of one row: width x 3, padded to a multiple of 4.
constexpr int64_t qvxOsBitmapStride(int32_t width) { return (int64_t{width} * 3 + 3) / 4 * 4; }
