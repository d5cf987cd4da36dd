// The clipboard of the user's desktop, which takes the bitmap as a packed DIB.

#include "platform/clipboard.h"

#include <windows.h>

#include <cstring>

namespace {

// Another program may hold the clipboard for a moment.
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenRetryMilliseconds = 20;

bool OpenClipboardPatiently() {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (::OpenClipboard(nullptr)) return true;
    ::Sleep(kOpenRetryMilliseconds);
  }
  return false;
}

}  // namespace

bool qvxOsCopyBitmapToClipboard(std::span<const uint8_t> header, std::span<const uint8_t> pixels) {
  const size_t size = header.size() + pixels.size();
  if (header.size() < sizeof(BITMAPINFOHEADER) || size < header.size()) return false;
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return false;
  auto* bytes = static_cast<uint8_t*>(::GlobalLock(memory));
  if (bytes == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  std::memcpy(bytes, header.data(), header.size());
  if (!pixels.empty()) std::memcpy(bytes + header.size(), pixels.data(), pixels.size());
  ::GlobalUnlock(memory);

  bool placed = false;
  if (OpenClipboardPatiently()) {
    // Once the clipboard has taken the memory, it is the clipboard's to free.
    placed = ::EmptyClipboard() && ::SetClipboardData(CF_DIB, memory) != nullptr;
    ::CloseClipboard();
  }
  if (!placed) ::GlobalFree(memory);
  return placed;
}
