// Copying a raw buffer image to the system clipboard as a device-independent bitmap.

#include <array>
#include <cstring>

#include "foundation/file_system.h"
#include "image/raw_buffer_image.h"

namespace {

void Put32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 40-byte bitmap information header of a 24-bit picture whose rows run top to bottom.
std::array<uint8_t, 40> BitmapHeader(int32_t width, int32_t height) {
  std::array<uint8_t, 40> header{};
  Put32(&header[0], 40);
  Put32(&header[4], static_cast<uint32_t>(width));
  Put32(&header[8], static_cast<uint32_t>(-height));
  header[12] = 1;   // planes
  header[14] = 24;  // bits per pixel
  return header;
}

}  // namespace

void qvxRawBufferImage::CopyToClipboard(const qvxOptions&) {
  CheckInitialised("CopyToClipboard");
  CheckInitialised("IsFormatDibCompatible");
  const bool bitmap_rows = format_.channel_order == qvxChannelOrder::kBgr &&
                           format_.bits_per_channel == 8 && format_.channels == 3 &&
                           GetBytesPerLine() % 4 == 0 && GetPadBytes() < 4;
  if (!bitmap_rows) {
    qvxRawBufferImage converted;
    ConvertTo(converted, qvxEmptyOptions());
    converted.CopyToClipboard(qvxEmptyOptions());
    return;
  }
  const std::array<uint8_t, 40> header = BitmapHeader(width_, height_);
  const size_t bytes = static_cast<size_t>(GetBytesPerLine()) * static_cast<size_t>(height_);
  qvxCopyBitmapToClipboard(header, buffer_.Bytes().first(bytes));
}
