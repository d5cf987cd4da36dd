// Runs from a folder of its own, where no decoder module lies beside the program: labels are
// then read as carrying nothing, and nothing fails.

#include <gtest/gtest.h>

#include "formats/barcode/barcode_label.h"
#include "formats/barcode/barcode_reader.h"
#include "image/image_fixtures.h"

TEST(BarcodeReaderWithoutModule, ReadsNothingAndDoesNotFail) {
  qvxRawBufferImage label =
      ImageOf(BarcodeLabel(ZXing::BarcodeFormat::Code128, "S-2026-00417", 330, 60));
  EXPECT_FALSE(LoadBarcodeLibrary());
  EXPECT_EQ(ReadBarcode(label), "");
  EXPECT_EQ(ReadBarcode(label), "");
}
