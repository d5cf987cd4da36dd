#include "api/host_text.h"

#include "foundation/text_encoding.h"

namespace {

std::atomic<int32_t> current_encoding{static_cast<int32_t>(qvxrTextEncoding::kUtf16)};

}  // namespace

qvxrTextEncoding qvxrGetTextEncoding() {
  return static_cast<qvxrTextEncoding>(current_encoding.load(std::memory_order_relaxed));
}

void qvxrSetTextEncoding(qvxrTextEncoding encoding) {
  current_encoding.store(static_cast<int32_t>(encoding), std::memory_order_relaxed);
}

std::string qvxrDecodeName(const void* text) {
  if (text == nullptr) return {};
  switch (qvxrGetTextEncoding()) {
    case qvxrTextEncoding::kUtf16: {
      // The host's units are uint16_t, which are read as such and not through another type.
      std::u16string wide;
      for (const auto* unit = static_cast<const uint16_t*>(text); *unit != 0; ++unit) {
        wide.push_back(static_cast<char16_t>(*unit));
      }
      return qvxWideToUtf8(wide);
    }
    case qvxrTextEncoding::kUtf8:
      return static_cast<const char*>(text);
    case qvxrTextEncoding::kAnsi:
      return qvxAnsiToUtf8(static_cast<const char*>(text));
  }
  return {};
}

const void* qvxrEncodeInto(qvxrKeptText& kept, const std::string& text) {
  switch (qvxrGetTextEncoding()) {
    case qvxrTextEncoding::kUtf16:
      kept.wide = qvxUtf8ToWide(text);
      return kept.wide.c_str();
    case qvxrTextEncoding::kUtf8:
      kept.narrow = text;
      return kept.narrow.c_str();
    case qvxrTextEncoding::kAnsi:
      kept.narrow = qvxUtf8ToAnsi(text);
      return kept.narrow.c_str();
  }
  return kept.narrow.c_str();
}
