// A GDI DIB section: the bitmap that Windows libraries which scan pictures take by handle.

#include "platform/bitmap.h"

#include <windows.h>

#include <algorithm>

struct qvxOsBitmap::State {
  HBITMAP bitmap = nullptr;
  ~State() {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
  }
};

qvxOsBitmap::qvxOsBitmap(std::unique_ptr<State> state) : state_(std::move(state)) {}

qvxOsBitmap::~qvxOsBitmap() = default;

std::unique_ptr<qvxOsBitmap> qvxOsBitmap::Create(int32_t width, int32_t height,
                                                 std::span<const uint8_t> rows) {
  if (width < 1 || height < 1) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, as the rows come
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  auto state = std::make_unique<State>();
  state->bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (state->bitmap == nullptr || bits == nullptr) return nullptr;
  // GDI may still be drawing into the section; its bits are ours only once it has finished.
  ::GdiFlush();
  const auto size = static_cast<size_t>(qvxOsBitmapStride(width) * height);
  std::copy_n(rows.begin(), std::min(rows.size(), size), static_cast<uint8_t*>(bits));
  return std::unique_ptr<qvxOsBitmap>(new qvxOsBitmap(std::move(state)));
}

void* qvxOsBitmap::Handle() const { return state_->bitmap; }
