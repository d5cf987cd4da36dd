// Label pictures carrying a barcode drawn by ZXing's writer, for the barcode reader's tests.

#pragma once

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <string>

#include "support/picture.h"

// The symbol as ZXing draws it at about `width` x `height`, black on white with a quiet zone, in
// a light grey label.
inline Picture BarcodeLabel(ZXing::BarcodeFormat format, const std::string& text, int width,
                            int height) {
  const ZXing::BitMatrix symbol =
      ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
  Picture label(symbol.width() + 40, symbol.height() + 30, 3, 235);
  for (int y = 0; y < symbol.height(); ++y) {
    for (int x = 0; x < symbol.width(); ++x) {
      uint8_t* pixel = label.At(x + 20, y + 15);
      const uint8_t value = symbol.get(x, y) ? 20 : 250;
      pixel[0] = pixel[1] = pixel[2] = value;
    }
  }
  return label;
}
