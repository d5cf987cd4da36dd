/*
 * Draws barcodes into label pictures, turns them into raw images and checks the text the reader
 * returns. Symbols within its settings must give back their exact text, while a text that is too
 * short, a symbology left out or a picture without a symbol gives no text.
 */
#include "formats/barcode/barcode_reader.h"

#include <gtest/gtest.h>

#include "formats/barcode/barcode_label.h"
#include "image/image_fixtures.h"

namespace {

TEST(BarcodeReader, ReadsLabelsThroughTheModule) {
  const struct {
    ZXing::BarcodeFormat format;
    std::string text;
    int width;
    int height;
  } cases[] = {
      {ZXing::BarcodeFormat::Code128, "S-2026-00417", 330, 60},
      {ZXing::BarcodeFormat::DataMatrix, "QVX slide 42", 120, 120},
      {ZXing::BarcodeFormat::QRCode, "https://example.org/s/7", 150, 150},
  };
  for (const auto& c : cases) {
    qvxRawBufferImage label = ImageOf(BarcodeLabel(c.format, c.text, c.width, c.height));
    EXPECT_EQ(ReadBarcode(label), c.text) << ZXing::ToString(c.format);
  }
}

TEST(BarcodeReader, HonoursTheLengthAndSymbologySettings) {
  // Shorter than the minimum length of 4.
  qvxRawBufferImage short_text =
      ImageOf(BarcodeLabel(ZXing::BarcodeFormat::Code128, "A1", 200, 60));
  EXPECT_EQ(ReadBarcode(short_text), "");
  // Codabar is not read.
  qvxRawBufferImage codabar =
      ImageOf(BarcodeLabel(ZXing::BarcodeFormat::Codabar, "A123456A", 300, 60));
  // The text has 8 characters, above the minimum of 4, so its length is not why nothing is read.
  EXPECT_EQ(ReadBarcode(codabar), "");
}

TEST(BarcodeReader, ALabelWithoutBarcodeReadsNothing) {
  // Rows of 3 x 37 bytes end in filler up to a multiple of 4.
  qvxRawBufferImage blank = ImageOf(TissuePicture(37, 23));
  EXPECT_EQ(ReadBarcode(blank), "");
}

}  // namespace
